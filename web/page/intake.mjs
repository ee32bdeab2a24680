// The intake: images from the picker, a chosen folder, a drop or a paste,
// each with the path it was found under, handed to `take(images, { folders,
// transferred })` with the folders that held none, transferred for a drop or
// a paste. An entry that cannot be read comes as an
// image with its error.
import { IMAGE_EXTENSIONS, isImageName } from './names.mjs';

const byPath = (a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0);

// The two ways a browser hands over a dropped folder: the entries of a drop
// (webkitGetAsEntry), and file-system handles (getAsFileSystemHandle), where
// the engine has them: Chromium reads a dropped folder through them also on a
// page opened from file://, where its entries fail.
const ENTRIES = {
    async children(directory) {
        const entries = [];
        const reader = directory.createReader();
        for (;;) {
            const batch = await new Promise((resolve, reject) => reader.readEntries(resolve,
                reject));
            if (batch.length === 0) {
                return entries;
            }
            entries.push(...batch);
        }
    },
    isFolder: (entry) => entry.isDirectory,
    file: (entry) => new Promise((resolve, reject) => entry.file(resolve, reject)),
};
const HANDLES = {
    async children(directory) {
        const handles = [];
        for await (const handle of directory.values()) {
            handles.push(handle);
        }
        return handles;
    },
    isFolder: (handle) => handle.kind === 'directory',
    file: (handle) => handle.getFile(),
};
const byName = (a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);

// A folder's images, in its subfolders too, by path, read the given way. An
// entry that cannot be read is one result of its own, with the reason; the
// others still run.
async function folderImages(way, directory, prefix) {
    let children;
    try {
        children = await way.children(directory);
    } catch (error) {
        return [{ path: prefix, error }];
    }
    children.sort(byName);
    const images = [];
    for (const child of children) {
        const path = `${prefix}/${child.name}`;
        if (way.isFolder(child)) {
            images.push(...await folderImages(way, child, path));
        } else if (isImageName(child.name)) {
            try {
                images.push({ path, file: await way.file(child) });
            } catch (error) {
                images.push({ path, error });
            }
        }
    }
    return images;
}

// One dropped or pasted item: a file as it is, a folder walked.
async function itemImages({ handle, entry, file }) {
    try {
        const opened = await handle;
        if (opened?.kind === 'directory') {
            return { folder: opened.name,
                images: await folderImages(HANDLES, opened, opened.name) };
        }
        if (opened?.kind === 'file') {
            return { images: [{ file: await opened.getFile() }] };
        }
    } catch {
        // No handle for this item: its entry or its file still may serve.
    }
    if (entry?.isDirectory) {
        return { folder: entry.name, images: await folderImages(ENTRIES, entry, entry.name) };
    }
    if (file) {
        return { images: [{ file }] };
    }
    const name = entry?.name ?? '';
    return { images: [{ path: name, error: new DOMException(name, 'NotReadableError') }] };
}

// What a drop or a paste holds: files as they are, folders walked.
async function transferImages(transfer) {
    const items = Array.from(transfer?.items ?? []).filter((item) => item.kind === 'file');
    if (items.length === 0) {
        return { images: Array.from(transfer?.files ?? [], (file) => ({ file })), folders: [] };
    }
    // Every handle, entry and file is asked for before any await: the items
    // last only as long as the event.
    const taken = items.map((item) => ({ handle: item.getAsFileSystemHandle?.(),
        entry: item.webkitGetAsEntry?.(), file: item.getAsFile() }));
    const images = [];
    const folders = [];
    for (const item of taken) {
        const got = await itemImages(item);
        images.push(...got.images);
        if (got.folder !== undefined) {
            folders.push({ name: got.folder, count: got.images.length });
        }
    }
    return { images, folders: folders.filter(({ count }) => count === 0)
        .map(({ name }) => name) };
}

// Images from every way in, handed to `take`; `soon(count)` is told when
// images are likely to come, a second or more before they do: the pointer or
// the focus reaches where they go in (how many is not known), or something is
// dragged over the page (as many as the files it holds, where the browser
// tells).
export function listenForImages(take, { soon = () => {} } = {}) {
    const picker = document.getElementById('images');
    picker.accept = IMAGE_EXTENSIONS.join(',');
    picker.addEventListener('change', () => {
        take(Array.from(picker.files, (file) => ({ file })));
        // Choosing the same file again is a new run.
        picker.value = '';
    });
    const folderPicker = document.getElementById('folder');
    // WebKit's Linux ports (WebKitGTK, WPE) know webkitdirectory but open a
    // chooser of files for it: the button is offered only where a folder can
    // be picked, and elsewhere the page says to drop a folder.
    const { userAgent } = navigator;
    const linuxWebKit = /AppleWebKit/u.test(userAgent) && /Linux|X11|BSD/u.test(userAgent)
        && !/Chrome|Chromium|Android/u.test(userAgent);
    const picksFolders = 'webkitdirectory' in folderPicker && !linuxWebKit;
    folderPicker.hidden = !picksFolders;
    document.getElementById('folder-label').hidden = !picksFolders;
    document.getElementById('folder-by-drop').hidden = picksFolders;
    folderPicker.addEventListener('change', () => {
        const files = Array.from(folderPicker.files, (file) => ({ file,
            path: file.webkitRelativePath || file.name }));
        const images = files.filter(({ path }) => isImageName(path)).sort(byPath);
        const folder = files[0]?.path.split('/')[0];
        take(images, { folders: images.length === 0 && folder ? [folder] : [] });
        folderPicker.value = '';
    });

    // A drop or a paste: its images run; a failure to read it at all is a
    // result of its own.
    const takeTransfer = (transfer) => {
        transferImages(transfer).then(({ images, folders: empty }) => take(images,
            { folders: empty, transferred: true }), (error) => take([{ path: '', error }]));
    };
    const drop = document.getElementById('drop');
    drop.addEventListener('pointerover', () => soon());
    drop.addEventListener('focusin', () => soon());
    window.addEventListener('dragenter', (event) => {
        const files = Array.from(event.dataTransfer?.items ?? [])
            .filter((item) => item.kind === 'file').length;
        soon(files || undefined);
    });
    window.addEventListener('dragover', (event) => {
        event.preventDefault();
        drop.classList.add('over');
    });
    window.addEventListener('dragleave', (event) => {
        if (event.relatedTarget === null) {
            drop.classList.remove('over');
        }
    });
    window.addEventListener('drop', (event) => {
        event.preventDefault();
        drop.classList.remove('over');
        takeTransfer(event.dataTransfer);
    });
    // Files pasted anywhere on the page; pasted text is left alone.
    document.addEventListener('paste', (event) => {
        const transfer = event.clipboardData;
        const hasFiles = (transfer?.files.length ?? 0) > 0
            || Array.from(transfer?.items ?? []).some((item) => item.kind === 'file');
        if (hasFiles) {
            event.preventDefault();
            takeTransfer(transfer);
        }
    });
    // The zone opens the chooser wherever it is clicked, as it looks it would.
    drop.addEventListener('click', (event) => {
        if (event.target === drop || event.target.classList.contains('hint')) {
            picker.click();
        }
    });
    return picker;
}
