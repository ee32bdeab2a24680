// The worker that runs the tool on images, one after another: the tool's
// loader and the read cache (read-cache.js) come before this text in the same
// blob. The page keeps a few of these workers, hands each the module it
// compiled once, and ends a worker to cancel, so a run never blocks the page.
// Each image gets an instance of its own, as a process would, made ahead.
/* global createD88cut, FileReaderSync, ReadCache */

const IMAGE_DIR = '/image';
// The tool cuts into its working directory; it starts empty, so every file in
// it afterwards is one that the tool wrote.
const WORK_DIR = '/cut';
const NEWLINE = 0x0a;

// Whether this worker may read the File it was given. WebKit's worker cannot
// read a Blob of a page opened from file://; the page then reads the slices
// the tool asks for and sends their bytes. That holds for every File of the
// page, so once one was read here the next is not tried first: a read costs
// milliseconds in some engines, more than a small image's run.
let readsFiles = false;
function readable(file) {
    if (readsFiles) {
        return true;
    }
    try {
        new FileReaderSync().readAsArrayBuffer(file.slice(0, 1));
        readsFiles = true;
        return true;
    } catch {
        return false;
    }
}

// What the tool wrote and noted goes to the page in batches, in the order it
// came: a message costs the page's thread more than its contents do, and a run
// gives dozens of lines and notes, an image of many disks thousands. A batch
// goes once the run or the last batch began long enough ago that the page
// can show how far the run is, and the rest when the tool exits: a small
// image's run, over before the first batch was due, sends one.
const BATCH_MS = 100;
let notes = [];
let sentAt = 0;
function sendNotes() {
    if (notes.length > 0) {
        postMessage({ type: 'notes', notes });
        notes = [];
    }
    sentAt = performance.now();
}
function sendNotesInTime() {
    if (notes.length > 0 && performance.now() - sentAt >= BATCH_MS) {
        sendNotes();
    }
}
function note(entry) {
    notes.push(entry);
    sendNotesInTime();
}
// A note held while the tool reads on, with nothing more to say, goes in time.
// The clock is looked at once in this many of the tool's reads: a look costs
// more than a read of what is kept, and a walk makes millions.
const READS_A_LOOK = 4096;

// Asks the page for the bytes start..end of the image; resolves once they came.
let pendingSlice = null;
function askPage(start, end) {
    sendNotes();
    return new Promise((resolve, reject) => {
        pendingSlice = { resolve, reject };
        postMessage({ type: 'slice', start, end });
    });
}

// A part of the File, read by a FileReader: Firefox's Blob.arrayBuffer() in a
// worker waits for the page's thread, which a collection keeps busy, and its
// FileReader does not.
const readBlob = (blob) => new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error);
    reader.readAsArrayBuffer(blob);
});

// The tool's reads of the image of `size` bytes, served from what was read of
// it before (read-cache.js). A miss waits while the range it needs is read:
// here, in parts of a chunk read at the same time (some engines read a File's
// parts side by side, twice as fast as one after another), or by the page,
// which sends the bytes.
function imageReader(file, size, direct, tool) {
    const cache = new ReadCache(size);
    // The parts that came are kept in the file's order (the cache reads on
    // from the last part kept), whichever failed.
    const readHere = async (range, position, end) => {
        const parts = [];
        for (let start = range.start; start < range.end; start += cache.chunk) {
            parts.push(readBlob(file.slice(start, Math.min(range.end, start + cache.chunk))));
        }
        (await Promise.allSettled(parts)).forEach((part, k) => {
            if (part.status === 'fulfilled') {
                cache.keep(range.start + k * cache.chunk, new Uint8Array(part.value), position,
                    end);
            }
        });
    };
    const readByPage = async (range, position, end) => cache.keep(range.start,
        new Uint8Array(await askPage(range.start, range.end)), position, end);
    const read = direct ? readHere : readByPage;

    const { Asyncify } = tool;
    let unlooked = 0;
    return (stream, buffer, offset, length, position) => {
        if (++unlooked >= READS_A_LOOK) {
            unlooked = 0;
            sendNotesInTime();
        }
        const end = Math.min(position + length, size);
        if (end <= position) {
            return 0;
        }
        // A read that waits runs twice: once to start the wait, and once
        // again when the tool's stack is rewound, then with the bytes; a read
        // being rewound must end its wait, kept or not.
        const rewinding = Asyncify.state === Asyncify.State.Rewinding;
        let count = rewinding ? -1 : cache.copy(buffer, offset, position, end);
        if (count < 0) {
            // Rewound, the wait is over and its range was read. A File
            // changed or removed since it was chosen fails its read, which
            // the tool is told as a failed read.
            const range = rewinding ? null : cache.rangeFor(position, end);
            Asyncify.handleSleep((wakeUp) => {
                read(range, position, end).then(() => wakeUp(0), () => wakeUp(0));
            });
            if (Asyncify.state === Asyncify.State.Unwinding) {
                return 0;
            }
            sendNotesInTime();
            count = cache.copy(buffer, offset, position, end);
        }
        if (count < 0) {
            throw new tool.FS.ErrnoError(29); // EIO
        }
        return count;
    };
}

// The image as the tool's path: the File mounted so that each read is a slice
// of it, read here or by the page. Its size is the one the page asked when
// the File was chosen: WebKit's worker asks the page's thread again for each
// new File, and waits while that thread is busy.
function mountImage(tool, file, size, direct) {
    tool.FS.mkdir(IMAGE_DIR);
    const workerfs = tool.FS.filesystems.WORKERFS;
    tool.FS.mount(workerfs, { blobs: [{ name: file.name, data: { size } }] }, IMAGE_DIR);
    workerfs.stream_ops.read = imageReader(file, size, direct, tool);
    return `${IMAGE_DIR}/${file.name}`;
}

const shiftJis = new TextDecoder('shift_jis');
const utf8 = new TextDecoder('utf-8', { fatal: true });
// A line of the tool: its own Japanese messages are Shift_JIS, but a path it
// names is written in the encoding the tool was given it in, UTF-8 here. The
// Shift_JIS messages are never valid UTF-8, so a line that is is read so.
function decodeLine(bytes) {
    try {
        return utf8.decode(bytes);
    } catch {
        return shiftJis.decode(bytes);
    }
}

// The tool's bytes go to the page a line at a time, in the order written,
// each read as text here, off the page's thread.
function lineSender() {
    let stream = null;
    let line = [];
    const flush = () => {
        if (line.length > 0) {
            note({ type: 'output', stream, text: decodeLine(Uint8Array.from(line)) });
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

// What the tool writes and notes goes to the run at hand: an instance is made
// before its image comes, and what it writes with is fixed when it is made.
let current = null;
const relay = {
    stdout: (byte) => current.stdout(byte),
    stderr: (byte) => current.stderr(byte),
    onFact: (json, ids) => current.onFact(json, ids),
    onExit: () => current.onExit(),
};

// A fresh instance of the module the page compiled, as a process starts new.
// Its memory is the worker's one, emptied first: a memory of zeros is what a
// new one is, and making a new one for each image costs some engines tens of
// milliseconds while other workers make theirs (WebKit), more than the run.
let memory = null;
function instance(module) {
    if (memory) {
        new Uint8Array(memory.buffer).fill(0);
    }
    return createD88cut({
        thisProgram: 'd88cut',
        stdin: () => null,
        wasmMemory: memory ?? undefined,
        instantiateWasm: (imports, ready) => {
            memory ??= Object.values(imports).flatMap((names) => Object.values(names))
                .find((value) => value instanceof WebAssembly.Memory);
            WebAssembly.instantiate(module, imports).then((made) => ready(made, module));
            return {};
        },
        ...relay,
    });
}

// The instance for the next image, made while the worker waits for it: as the
// worker starts, while the page still takes in the images, and after each
// run, while the page answers. A worker left waiting a while after a run
// trades the memory the run wrote for a new one, which holds only what an
// instance writes as it starts, so that a pool of idle workers holds little.
const MEMORY_KEPT_MS = 2000;
let prepared = null;
let running = false;
let memoryRun = false;
let memoryDrop = null;
function prepare(module) {
    if (prepared || running) {
        return;
    }
    prepared = instance(module);
    // A failure is the next run's to report.
    prepared.catch(() => {});
    if (memoryRun) {
        memoryDrop = setTimeout(() => {
            prepared = null;
            memory = null;
            memoryRun = false;
            prepare(module);
        }, MEMORY_KEPT_MS);
    }
}
function takeInstance(module) {
    clearTimeout(memoryDrop);
    const tool = prepared ?? instance(module);
    prepared = null;
    return tool;
}

// Runs `d88cut IMAGE` as a process would run. The driver's notes of the run
// go to the page as they come, each after the line it follows; the last
// holds the record of the whole run.
async function cut(module, file, size, direct) {
    const sender = lineSender();
    let record = null;
    // A disk's note comes with its listed sector IDs as bytes.
    const onFact = (json, ids) => {
        sender.flush();
        const fact = JSON.parse(json);
        if (ids) {
            fact.ids = ids;
        }
        // The whole record goes to the page once, with the run's result.
        if (fact.fact === 'finished') {
            record = fact.record;
            return;
        }
        note({ type: 'fact', fact });
    };
    // What the tool wrote reaches the page when it exits, as a process's
    // output does, whatever the worker does after.
    const onExit = () => {
        sender.flush();
        sendNotes();
    };
    current = { stdout: sender.stdout, stderr: sender.stderr, onFact, onExit };
    const tool = await takeInstance(module);
    const imagePath = mountImage(tool, file, size, direct);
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

async function runImage({ module, file, size }) {
    sentAt = performance.now();
    running = true;
    memoryRun = true;
    const direct = readable(file);
    if (!direct) {
        postMessage({ type: 'sliced' });
    }
    const run = await cut(module, file, size, direct);
    postMessage({ type: 'done', notes, status: run.status, files: run.files,
        record: run.record }, run.files.map((f) => f.bytes.buffer));
    notes = [];
    running = false;
    prepare(module);
}

onmessage = async ({ data }) => {
    if (data.type === 'prepare') {
        prepare(data.module);
        return;
    }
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
        await runImage(data);
    } catch (error) {
        postMessage({ type: 'failed', notes, message: String(error) });
        notes = [];
    }
};
