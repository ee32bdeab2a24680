// The worker that runs the tool on one image: the tool's module and the zip
// library come before this text in the same blob. The page starts a fresh
// worker per image and ends it to cancel, so a run never blocks the page.
/* global createD88cut, fflate, FileReaderSync */

const IMAGE_DIR = '/image';
// The tool cuts into its working directory; it starts empty, so every file in
// it afterwards is one that the tool wrote.
const WORK_DIR = '/cut';
const NEWLINE = 0x0a;

// Whether this worker may read the File it was given. WebKit's worker cannot
// read a File of a page opened from file://; the page then sends the bytes.
function readable(file) {
    try {
        new FileReaderSync().readAsArrayBuffer(file.slice(0, 1));
        return true;
    } catch {
        return false;
    }
}

// Each read of a File costs a FileReaderSync call, far dearer than a system
// call, and a crafted image asks for hundreds of thousands of small reads. So
// reads go through whole blocks of the file, the last few kept: memory stays
// bounded whatever the file's size, and only the blocks touched are read.
const BLOCK_SIZE = 64 * 1024;
const BLOCKS_KEPT = 64;

function cachedReads(workerfs) {
    const blocks = new Map();
    const block = (file, index) => {
        let bytes = blocks.get(index);
        if (bytes) {
            // Most recently used last, so that the first is the one to drop.
            blocks.delete(index);
        } else {
            const start = index * BLOCK_SIZE;
            bytes = new Uint8Array(workerfs.reader.readAsArrayBuffer(
                file.slice(start, start + BLOCK_SIZE)));
            if (blocks.size >= BLOCKS_KEPT) {
                blocks.delete(blocks.keys().next().value);
            }
        }
        blocks.set(index, bytes);
        return bytes;
    };
    workerfs.stream_ops.read = (stream, buffer, offset, length, position) => {
        const file = stream.node.contents;
        const end = Math.min(position + length, file.size);
        let at = position;
        while (at < end) {
            const bytes = block(file, Math.floor(at / BLOCK_SIZE));
            const from = at % BLOCK_SIZE;
            const count = Math.min(end - at, bytes.length - from);
            buffer.set(bytes.subarray(from, from + count), offset + (at - position));
            at += count;
        }
        return Math.max(0, end - position);
    };
}

// The image as the tool's path: the File itself, mounted so that each read is
// a slice of it, or the bytes the page read for the worker.
function mountImage(tool, { file, bytes }) {
    tool.FS.mkdir(IMAGE_DIR);
    if (bytes) {
        tool.FS.writeFile(`${IMAGE_DIR}/${file.name}`, new Uint8Array(bytes));
    } else {
        const workerfs = tool.FS.filesystems.WORKERFS;
        tool.FS.mount(workerfs, { files: [file] }, IMAGE_DIR);
        cachedReads(workerfs);
    }
    return `${IMAGE_DIR}/${file.name}`;
}

// The tool's bytes go to the page a line at a time, in the order written.
function lineSender() {
    let stream = null;
    let line = [];
    const flush = () => {
        if (line.length > 0) {
            postMessage({ type: 'output', stream, bytes: Uint8Array.from(line) });
            line = [];
        }
    };
    const collect = (name) => (byte) => {
        if (name !== stream) {
            flush();
            stream = name;
        }
        line.push(byte & 0xff);
        if (byte === NEWLINE) {
            flush();
        }
    };
    return { stdout: collect('stdout'), stderr: collect('stderr'), flush };
}

// Runs `d88cut IMAGE` as a process would run: the globals start new, and the
// runtime exits after main, so stdio is flushed before the files are read.
async function cut(image) {
    const sender = lineSender();
    const tool = await createD88cut({
        thisProgram: 'd88cut',
        stdin: () => null,
        stdout: sender.stdout,
        stderr: sender.stderr,
    });
    const imagePath = mountImage(tool, image);
    tool.FS.mkdir(WORK_DIR);
    tool.FS.chdir(WORK_DIR);
    const status = tool.callMain([imagePath]);
    sender.flush();
    // The directory lists the files in the order the tool created them.
    const files = tool.FS.readdir(WORK_DIR)
        .filter((entry) => entry !== '.' && entry !== '..')
        .map((entry) => ({ name: entry, bytes: tool.FS.readFile(`${WORK_DIR}/${entry}`) }));
    return { status, files };
}

// Why nothing was cut, asked of the reader in an instance of its own: the
// tool's instance has exited with its main.
async function survey(image) {
    const tool = await createD88cut({ thisProgram: 'd88cut', stdin: () => null,
        stdout: () => {}, stderr: () => {} });
    const imagePath = mountImage(tool, image);
    const ask = (name) => tool.ccall(name, 'number', ['string'], [imagePath]);
    return { disks: ask('d88cut_disk_count'), readable: ask('d88cut_readable_disks') };
}

onmessage = async ({ data: image }) => {
    try {
        if (!image.bytes && !readable(image.file)) {
            postMessage({ type: 'unreadable' });
            return;
        }
        const run = await cut(image);
        const buffers = run.files.map((file) => file.bytes.buffer);
        let zip = null;
        let disks = null;
        if (run.files.length > 0) {
            zip = fflate.zipSync(Object.fromEntries(run.files.map((f) => [f.name, f.bytes])));
            buffers.push(zip.buffer);
        } else {
            disks = await survey(image);
        }
        postMessage({ type: 'done', status: run.status, files: run.files, zip, disks }, buffers);
    } catch (error) {
        postMessage({ type: 'failed', message: String(error) });
    }
};
