// The names of files and folders the page gives: which files are images,
// the zip of one image, and the folder of each image in the zip of
// everything and in a saved folder, every name one that unpacks as itself
// on any system.

// The extensions an image is known by: the picker offers them, a folder gives
// the files that carry them.
export const IMAGE_EXTENSIONS = ['.d88', '.d77', '.88d'];
export const isImageName = (name) => IMAGE_EXTENSIONS.some((extension) =>
    name.toLowerCase().endsWith(extension));

// The segments of a path. A backslash separates folders as a slash does, in
// every engine: Chromium's folder picker already reads a name's backslash so,
// and a Windows extractor takes it so in a zip.
const segmentsOf = (path) => path.split(/[\\/]/u);

// "game.d88" gives "game"; a name without an extension stays whole.
export function stem(name) {
    const base = segmentsOf(name).at(-1);
    const dot = base.lastIndexOf('.');
    const cut = dot > 0 ? name.length - (base.length - dot) : name.length;
    return name.slice(0, cut);
}

// The longest name of a file or folder that the common file systems take:
// 255 bytes of UTF-8 (ext4 and most others) and 255 UTF-16 units (NTFS, APFS).
const MAX_NAME = 255;
// How much of a name's ending a shortened name keeps: where the names of
// one set differ ("… Disk 2").
const KEPT_ENDING = 24;
const utf8 = new TextEncoder();
// A UTF-16 unit is at most 3 bytes of UTF-8 (a pair of them 4), so a name of
// up to a third of the limit fits without being encoded: nearly every name.
const fits = (name) => name.length * 3 <= MAX_NAME
    || (name.length <= MAX_NAME && utf8.encode(name).length <= MAX_NAME);
const characters = (text) => Array.from(new Intl.Segmenter('en', { granularity: 'grapheme' })
    .segment(text), ({ segment }) => segment);

// A name and its suffix (a number, an extension) within those limits: a name
// too long loses characters from its middle, keeping its beginning, its
// ending and the suffix whole.
export function fitName(name, suffix = '') {
    if (fits(name + suffix)) {
        return name + suffix;
    }
    const parts = characters(name);
    const ending = parts.splice(Math.max(0, parts.length - KEPT_ENDING)).join('');
    let kept = parts.length;
    while (kept > 0 && !fits(`${parts.slice(0, kept).join('')}…${ending}${suffix}`)) {
        kept -= 1;
    }
    return `${parts.slice(0, kept).join('')}…${ending}${suffix}`;
}

// What the folder and the zip of an image whose files are not all there
// whole (a partial cut, a run that failed) end in, so that the files unpacked
// say so where no page does.
export const INCOMPLETE_MARK = ' (incomplete)';

// The zip of one image's files, named after the image, as its folder is: a
// name that is all dots ("...d88") would be taken for none.
export const zipName = (path, reserved, { incomplete = false } = {}) => fitName(
    portableSegment(stem(segmentsOf(path).at(-1)), reserved),
    `${incomplete ? INCOMPLETE_MARK : ''}.zip`);

// One segment of a path as every system and zip extractor takes it as it
// stands: no character that is a separator, a wildcard or a control
// somewhere, no dot or space at the end (Windows drops them), no name that
// Windows keeps for a device (`reserved`, the tool's list, in any letter
// case), whatever extension follows.
export function portableSegment(segment, reserved) {
    let name = segment.replace(/[<>:"|?*\\\u0000-\u001f\u007f]/gu, '_')
        .replace(/[. ]+$/u, (tail) => '_'.repeat(tail.length));
    const base = name.split('.')[0].replace(/ +$/u, '');
    if (reserved.some((device) => device.toUpperCase() === base.toUpperCase())) {
        name = `${base}_${name.slice(base.length)}`;
    }
    return name;
}

const portablePath = (path, reserved) => {
    const segments = segmentsOf(path).filter((segment) => segment !== '')
        .map((segment) => portableSegment(segment, reserved));
    return segments.length > 0 ? segments : ['_'];
};

// Two names that a file system that ignores letter case takes for one: its
// case fold, which takes "ς" for "σ" and "ſ" for "s" as lower case alone does
// not, after the normal form that composes "é" of "e" and its accent.
export const sameNameKey = (path) => path.normalize('NFC').toUpperCase().toLowerCase();

// The folders of the zip of everything, one per image that gave files,
// named after the image (its path in a dropped folder, without the
// extension), with every name portable and within the longest name. Each
// image is placed once, after those placed before it: a segment that would
// clash gets a number, with another image's folder, with a file (as a
// folder's name or within it), or as a file where a folder is.
// `reserved` are the names Windows keeps for devices.
export class FolderPlacer {
    constructor(reserved, from) {
        this.reserved = reserved;
        this.files = new Set(from?.files);
        this.dirs = new Set(from?.dirs);
        this.owned = new Set(from?.owned);
    }

    // The folder of the image of `path` with the files named `fileNames`,
    // marked when they are not all whole: { name, files: their portable names }.
    place(path, fileNames, { incomplete = false } = {}) {
        const { files, dirs, owned, reserved } = this;
        const names = fileNames.map((file) => fitName(portableSegment(file, reserved)));
        const segments = portablePath(stem(path), reserved);
        const placed = [];
        for (const [i, segment] of segments.entries()) {
            const last = i === segments.length - 1;
            for (let n = 1; ; ++n) {
                const mark = last && incomplete ? INCOMPLETE_MARK : '';
                const name = fitName(segment, `${mark}${n === 1 ? '' : ` (${n})`}`);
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
    }

    // A placer that goes on from this one's folders, leaving this one as it is.
    copy() {
        return new FolderPlacer(this.reserved, this);
    }
}
