// The worker that runs the tool on one image, or zips a collection: the
// tool's loader and the zip library come before this text in the same blob.
// The page starts a worker per image, hands it the module it compiled once,
// and ends the worker to cancel, so a run never blocks the page.
/* global createD88cut, fflate, FileReaderSync */

const IMAGE_DIR = '/image';
// The tool cuts into its working directory; it starts empty, so every file in
// it afterwards is one that the tool wrote.
const WORK_DIR = '/cut';
const NEWLINE = 0x0a;

// Reads go through whole blocks of the file: a read of a File costs far more
// than a system call, and a crafted image asks for hundreds of thousands of
// small reads. A walk may span the whole image (a chain of 64 KiB records
// crosses every block of 17 MB), so the blocks kept are bounded by bytes,
// not by a count that a walk outgrows; past the budget a random block goes,
// so that a walk longer than the budget still finds most of its blocks, where
// dropping the least recently used would miss on every read.
const BLOCK_SIZE = 64 * 1024;
const BLOCKS_KEPT = 512; // 32 MiB at most per image

// Whether this worker may read the File it was given. WebKit's worker cannot
// read a Blob of a page opened from file://; the page then reads the slices
// the tool asks for and sends their bytes.
function readable(file) {
    try {
        new FileReaderSync().readAsArrayBuffer(file.slice(0, 1));
        return true;
    } catch {
        return false;
    }
}

// Asks the page for the bytes start..end of the image; resolves once they came.
let pendingSlice = null;
function askPage(start, end) {
    return new Promise((resolve, reject) => {
        pendingSlice = { resolve, reject };
        postMessage({ type: 'slice', start, end });
    });
}

function blockCache(file, direct, tool) {
    const blocks = new Map();
    const indices = [];
    const keep = (index, bytes) => {
        if (indices.length >= BLOCKS_KEPT) {
            const at = Math.floor(Math.random() * indices.length);
            blocks.delete(indices[at]);
            indices[at] = indices[indices.length - 1];
            indices.pop();
        }
        blocks.set(index, bytes);
        indices.push(index);
    };
    const readBlock = (index) => {
        const start = index * BLOCK_SIZE;
        const bytes = new Uint8Array(new FileReaderSync().readAsArrayBuffer(
            file.slice(start, start + BLOCK_SIZE)));
        keep(index, bytes);
        return bytes;
    };
    // The blocks first..last the page sent, kept whole for the read that
    // asked, whatever the budget drops meanwhile.
    let fetched = new Map();
    const fetchBlocks = async (first, last) => {
        const start = first * BLOCK_SIZE;
        const bytes = new Uint8Array(await askPage(start,
            Math.min(file.size, (last + 1) * BLOCK_SIZE)));
        fetched = new Map();
        for (let index = first; index <= last; ++index) {
            const block = bytes.slice((index - first) * BLOCK_SIZE,
                (index - first + 1) * BLOCK_SIZE);
            fetched.set(index, block);
            keep(index, block);
        }
    };
    const { Asyncify } = tool;
    return (stream, buffer, offset, length, position) => {
        const end = Math.min(position + length, file.size);
        if (end <= position) {
            return 0;
        }
        const first = Math.floor(position / BLOCK_SIZE);
        const last = Math.floor((end - 1) / BLOCK_SIZE);
        if (!direct) {
            // A read that waits runs twice: once to start the wait, and once
            // again when the tool's stack is rewound, then with the bytes.
            let missing = Asyncify.state === Asyncify.State.Rewinding;
            for (let index = first; index <= last && !missing; ++index) {
                missing = !blocks.has(index);
            }
            if (missing) {
                Asyncify.handleSleep((wakeUp) => {
                    fetchBlocks(first, last).then(() => wakeUp(0), () => wakeUp(0));
                });
                if (Asyncify.state === Asyncify.State.Unwinding) {
                    return 0;
                }
            }
        }
        let at = position;
        while (at < end) {
            const index = Math.floor(at / BLOCK_SIZE);
            const bytes = blocks.get(index) ?? fetched.get(index)
                ?? (direct ? readBlock(index) : null);
            if (!bytes) {
                throw new tool.FS.ErrnoError(29); // EIO: the page could not read it
            }
            const from = at - index * BLOCK_SIZE;
            const count = Math.min(end - at, bytes.length - from);
            if (count <= 0) {
                break;
            }
            buffer.set(bytes.subarray(from, from + count), offset + (at - position));
            at += count;
        }
        return at - position;
    };
}

// The image as the tool's path: the File mounted so that each read is a slice
// of it, read here or by the page.
function mountImage(tool, file, direct) {
    tool.FS.mkdir(IMAGE_DIR);
    const workerfs = tool.FS.filesystems.WORKERFS;
    tool.FS.mount(workerfs, { files: [file] }, IMAGE_DIR);
    workerfs.stream_ops.read = blockCache(file, direct, tool);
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

// A fresh instance of the module the page compiled, as a process starts new.
function instance(module, settings) {
    return createD88cut({
        thisProgram: 'd88cut',
        stdin: () => null,
        instantiateWasm: (imports, ready) => {
            WebAssembly.instantiate(module, imports).then((made) => ready(made, module));
            return {};
        },
        ...settings,
    });
}

// Runs `d88cut IMAGE` as a process would run. The driver's notes of the run
// go to the page as they come, each after the line it follows; the last
// holds the record of the whole run.
async function cut(module, file, direct) {
    const sender = lineSender();
    let record = null;
    const onFact = (json) => {
        sender.flush();
        const fact = JSON.parse(json);
        if (fact.fact === 'finished') {
            record = fact.record;
        }
        postMessage({ type: 'fact', fact });
    };
    const tool = await instance(module, { stdout: sender.stdout, stderr: sender.stderr,
        onFact });
    const imagePath = mountImage(tool, file, direct);
    tool.FS.mkdir(WORK_DIR);
    tool.FS.chdir(WORK_DIR);
    const status = await tool.runMain([imagePath]);
    sender.flush();
    // The directory lists the files in the order the tool created them.
    const files = tool.FS.readdir(WORK_DIR)
        .filter((entry) => entry !== '.' && entry !== '..')
        .map((entry) => ({ name: entry, bytes: tool.FS.readFile(`${WORK_DIR}/${entry}`) }));
    return { status, files, record };
}

async function runImage({ module, file }) {
    const direct = readable(file);
    if (!direct) {
        postMessage({ type: 'sliced' });
    }
    const run = await cut(module, file, direct);
    const buffers = run.files.map((f) => f.bytes.buffer);
    let zip = null;
    if (run.files.length > 0) {
        zip = fflate.zipSync(Object.fromEntries(run.files.map((f) => [f.name, f.bytes])));
        buffers.push(zip.buffer);
    }
    postMessage({ type: 'done', status: run.status, files: run.files, zip, record: run.record },
        buffers);
}

onmessage = async ({ data }) => {
    if (data.type === 'slice') {
        const { resolve, reject } = pendingSlice;
        pendingSlice = null;
        if (data.bytes) {
            resolve(data.bytes);
        } else {
            reject(new Error(data.error));
        }
        return;
    }
    try {
        if (data.type === 'zip') {
            const zip = fflate.zipSync(data.entries);
            postMessage({ type: 'zipped', zip }, [zip.buffer]);
        } else {
            await runImage(data);
        }
    } catch (error) {
        postMessage({ type: 'failed', message: String(error) });
    }
};
