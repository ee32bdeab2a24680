// The names of files and folders the page gives: which files are images,
// the zip of one image, and the folder of each image in the zip of
// everything and in a saved folder, every name one that unpacks as itself
// on any system.

// The extensions an image is known by: the picker offers them, a folder gives
// the files that carry them.
export const IMAGE_EXTENSIONS = ['.d88', '.d77', '.88d'];
export const isImageName = (name) => IMAGE_EXTENSIONS.some((extension) =>
    name.toLowerCase().endsWith(extension));

// "game.d88" gives "game"; a name without an extension stays whole.
export function stem(name) {
    const base = name.split('/').at(-1);
    const dot = base.lastIndexOf('.');
    const cut = dot > 0 ? name.length - (base.length - dot) : name.length;
    return name.slice(0, cut);
}

// The zip of one image's files, named after the image.
export const zipName = (path) => `${stem(path.split('/').at(-1))}.zip`;

// Windows keeps these names for devices, whatever extension follows.
const DEVICE_NAME =
    /^(con|prn|aux|nul|conin\$|conout\$|com[0-9\u00b9\u00b2\u00b3]|lpt[0-9\u00b9\u00b2\u00b3])$/iu;

// One segment of a path as every system and zip extractor takes it as it
// stands: no character that is a separator, a wildcard or a control
// somewhere, no dot or space at the end (Windows drops them), no device name.
export function portableSegment(segment) {
    let name = segment.replace(/[<>:"|?*\\\u0000-\u001f\u007f]/gu, '_')
        .replace(/[. ]+$/u, (tail) => '_'.repeat(tail.length));
    const base = name.split('.')[0].replace(/ +$/u, '');
    if (DEVICE_NAME.test(base)) {
        name = `${base}_${name.slice(base.length)}`;
    }
    return name;
}

const portablePath = (path) => {
    const segments = path.split('/').filter((segment) => segment !== '').map(portableSegment);
    return segments.length > 0 ? segments : ['_'];
};

// Two names that a file system that ignores letter case takes for one.
export const sameNameKey = (path) => path.normalize('NFC').toLowerCase();

// A folder per image that gave files, named after the image (its path in a
// dropped folder, without the extension), with every name portable, in the
// order given: each image as { path, files: the names of its files }. A
// segment that would clash gets a number: with another image's folder, with
// a file (as a folder's name or within it), or as a file where a folder is.
// Each comes back as { name: the folder, files: the files' portable names }.
export function placeFolders(images) {
    const files = new Set();
    const dirs = new Set();
    const owned = new Set();
    return images.map((image) => {
        const names = image.files.map(portableSegment);
        const segments = portablePath(stem(image.path));
        const placed = [];
        for (const [i, segment] of segments.entries()) {
            const last = i === segments.length - 1;
            for (let n = 1; ; ++n) {
                const name = n === 1 ? segment : `${segment} (${n})`;
                const key = sameNameKey([...placed, name].join('/'));
                const clashes = files.has(key) || (last && (owned.has(key)
                    || names.some((file) => dirs.has(sameNameKey(`${key}/${file}`)))));
                if (!clashes) {
                    placed.push(name);
                    break;
                }
            }
        }
        const name = placed.join('/');
        owned.add(sameNameKey(name));
        for (let i = 1; i <= placed.length; ++i) {
            dirs.add(sameNameKey(placed.slice(0, i).join('/')));
        }
        for (const file of names) {
            files.add(sameNameKey(`${name}/${file}`));
        }
        return { name, files: names };
    });
}

// Which of the paths share their name with another (letter case ignored):
// such results show the folder each goes into.
export function sharedNames(paths) {
    const named = new Map();
    for (const path of paths) {
        const key = sameNameKey(path);
        named.set(key, (named.get(key) ?? 0) + 1);
    }
    return paths.map((path) => named.get(sameNameKey(path)) > 1);
}
