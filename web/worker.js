// The worker that runs the tool on images, one after another, or zips a
// collection: the tool's loader and the zip library come before this text in
// the same blob. The page keeps a few of these workers, hands each image the
// module it compiled once, and ends a worker to cancel, so a run never blocks
// the page. Each image gets an instance of its own, as a process would.
/* global createD88cut, fflate, FileReaderSync */

const IMAGE_DIR = '/image';
// The tool cuts into its working directory; it starts empty, so every file in
// it afterwards is one that the tool wrote.
const WORK_DIR = '/cut';
const NEWLINE = 0x0a;

// A read of a File costs far more than a system call, and a crafted image
// asks for hundreds of thousands of reads, so reads are served from what
// was read before. Two kinds of read come from the tool: the fills of its
// 64 KiB buffer, which go through whole 64 KiB blocks, and small reads (a
// record's header, a disk's), which the reader makes alone because they lie
// far apart: each keeps only the 512-byte piece it lies in, so that a chain
// of headers 64 KiB apart keeps 512 bytes a header and not a block, and
// every header once read stays. A walk along such a chain reads ahead of
// itself, further each time it goes on: a read of a File costs about a
// millisecond in some engines for every part it reads (also for the parts of
// one Blob), and little more for its bytes, so the chain is read in a few
// dozen reads rather than one a header. What is kept is bounded by bytes,
// not by a count that a walk outgrows; past the budget a random entry goes,
// so that a walk longer than the budget still finds most of what it needs,
// where dropping the least recently used would miss on every read.
const BLOCK_SIZE = 64 * 1024;
const BLOCKS_KEPT = 512; // 32 MiB at most per image
const SMALL_READ = 4096;
const PIECE_SIZE = 512;
const PIECES_KEPT = 65536; // 32 MiB at most per image
// A walk along far-apart records reads ahead 64 KiB, then twice as far each
// time it goes on, up to 16 MiB: one large read costs less than a few small.
const MIN_AHEAD = 64 * 1024;
const MAX_AHEAD = 16 * 1024 * 1024;
// The farthest a record's header lies from the next: a header and 65,535 bytes.
const WALK_STEP = 16 + 65535;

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
// gives dozens of lines and notes, an image of many disks thousands. The
// first goes at once, so that the page shows that the run has begun; after
// it, a batch goes when the last went long enough ago that the page can show
// how far the run is, and the rest when the tool exits.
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
function note(entry) {
    notes.push(entry);
    if (performance.now() - sentAt >= BATCH_MS) {
        sendNotes();
    }
}
// A note held while the tool reads on, with nothing more to say, goes in time.
function sendNotesInTime() {
    if (notes.length > 0 && performance.now() - sentAt >= BATCH_MS) {
        sendNotes();
    }
}

// Asks the page for the bytes start..end of the image; resolves once they came.
let pendingSlice = null;
function askPage(start, end) {
    sendNotes();
    return new Promise((resolve, reject) => {
        pendingSlice = { resolve, reject };
        postMessage({ type: 'slice', start, end });
    });
}

// Entries by number, at most limit of them; past it a random one goes.
class Kept {
    constructor(limit) {
        this.entries = new Map();
        this.keys = [];
        this.limit = limit;
    }

    get(key) {
        return this.entries.get(key);
    }

    set(key, value) {
        if (!this.entries.has(key)) {
            if (this.keys.length >= this.limit) {
                const at = Math.floor(Math.random() * this.keys.length);
                this.entries.delete(this.keys[at]);
                this.keys[at] = this.keys[this.keys.length - 1];
                this.keys.pop();
            }
            this.keys.push(key);
        }
        this.entries.set(key, value);
    }
}

function blockCache(file, direct, tool) {
    const blocks = new Kept(BLOCKS_KEPT);
    const pieces = new Kept(PIECES_KEPT);
    // The last range read, kept whole for the read that asked, whatever the
    // budgets drop meanwhile.
    let last = null;

    // Where the byte at `at` is kept: an array and the byte's index in it.
    // A small read keeps the piece it takes from the last range read.
    const keptAt = (at, small) => {
        const index = Math.floor(at / PIECE_SIZE);
        const piece = pieces.get(index);
        if (piece) {
            return { bytes: piece, from: at % PIECE_SIZE };
        }
        const block = blocks.get(Math.floor(at / BLOCK_SIZE));
        if (block) {
            return { bytes: block, from: at % BLOCK_SIZE };
        }
        if (last && at >= last.start && at < last.start + last.bytes.length) {
            const from = index * PIECE_SIZE - last.start;
            if (small && from >= 0) {
                const taken = last.bytes.slice(from, from + PIECE_SIZE);
                pieces.set(index, taken);
                return { bytes: taken, from: at % PIECE_SIZE };
            }
            return { bytes: last.bytes, from: at - last.start };
        }
        return null;
    };

    // Copies position..end into buffer from what is kept; the count copied,
    // or -1 when something is not kept.
    const copy = (buffer, offset, position, end) => {
        const small = end - position <= SMALL_READ;
        let at = position;
        while (at < end) {
            const kept = keptAt(at, small);
            if (!kept) {
                return -1;
            }
            const count = Math.min(end - at, kept.bytes.length - kept.from);
            if (count <= 0) {
                break;
            }
            buffer.set(kept.bytes.subarray(kept.from, kept.from + count), offset + (at - position));
            at += count;
        }
        return at - position;
    };

    // What to read for position..end: the pieces of a small read, else the
    // blocks it touches; and where the bytes read are kept. A small read
    // that lies within a record's reach past the last small range read goes
    // on a walk along a chain of far-apart records: the range ahead of it is
    // read at once, twice as far each time the walk goes on, and of it only
    // the pieces that the walk reads are kept.
    let walk = { start: -1, end: -1, ahead: 0 };
    const rangeFor = (position, end) => {
        if (end - position > SMALL_READ) {
            const start = Math.floor(position / BLOCK_SIZE) * BLOCK_SIZE;
            return { start, end: Math.min(file.size, Math.ceil(end / BLOCK_SIZE) * BLOCK_SIZE),
                unit: BLOCK_SIZE };
        }
        const start = Math.floor(position / PIECE_SIZE) * PIECE_SIZE;
        const pieceEnd = Math.ceil(end / PIECE_SIZE) * PIECE_SIZE;
        const walking = position >= walk.start && position <= walk.end + WALK_STEP;
        const ahead = walking ? Math.min(MAX_AHEAD, Math.max(MIN_AHEAD, walk.ahead * 2)) : 0;
        walk = { start, end: Math.min(file.size, Math.max(pieceEnd, start + ahead)), ahead };
        return { start, end: walk.end, unit: PIECE_SIZE };
    };
    const keep = (range, bytes) => {
        last = { start: range.start, bytes };
        if (range.unit === PIECE_SIZE) {
            return; // its pieces are kept as they are read
        }
        for (let at = 0; at < bytes.length; at += BLOCK_SIZE) {
            blocks.set((range.start + at) / BLOCK_SIZE, bytes.slice(at, at + BLOCK_SIZE));
        }
    };
    const readHere = (range) => keep(range, new Uint8Array(new FileReaderSync()
        .readAsArrayBuffer(file.slice(range.start, range.end))));
    const fetchFromPage = async (range) => keep(range,
        new Uint8Array(await askPage(range.start, range.end)));

    const { Asyncify } = tool;
    return (stream, buffer, offset, length, position) => {
        sendNotesInTime();
        const end = Math.min(position + length, file.size);
        if (end <= position) {
            return 0;
        }
        // Most reads of a crafted image are headers already kept: a million
        // of them is the longest run, so they take the shortest way (not a
        // read being rewound, which must end its wait).
        const index = Math.floor(position / PIECE_SIZE);
        const piece = pieces.get(index);
        const from = position - index * PIECE_SIZE;
        if (piece && from + (end - position) <= piece.length
            && (direct || Asyncify.state !== Asyncify.State.Rewinding)) {
            // A header is a few bytes: copied one by one, without a view made.
            const count = end - position;
            for (let i = 0; i < count; ++i) {
                buffer[offset + i] = piece[from + i];
            }
            return count;
        }
        if (direct) {
            let count = copy(buffer, offset, position, end);
            if (count < 0) {
                // A File changed or removed since it was chosen fails its
                // read, which the tool is told as a failed read.
                try {
                    readHere(rangeFor(position, end));
                } catch {
                    throw new tool.FS.ErrnoError(29); // EIO
                }
                count = copy(buffer, offset, position, end);
            }
            if (count < 0) {
                throw new tool.FS.ErrnoError(29); // EIO
            }
            return count;
        }
        // A read that waits runs twice: once to start the wait, and once
        // again when the tool's stack is rewound, then with the bytes.
        const rewinding = Asyncify.state === Asyncify.State.Rewinding;
        let count = rewinding ? -1 : copy(buffer, offset, position, end);
        if (count < 0) {
            // Rewound, the wait is over and its range was read.
            const range = rewinding ? null : rangeFor(position, end);
            Asyncify.handleSleep((wakeUp) => {
                fetchFromPage(range).then(() => wakeUp(0), () => wakeUp(0));
            });
            if (Asyncify.state === Asyncify.State.Unwinding) {
                return 0;
            }
            count = copy(buffer, offset, position, end);
        }
        if (count < 0) {
            throw new tool.FS.ErrnoError(29); // EIO: the page could not read it
        }
        return count;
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
            note({ type: 'output', stream, bytes: Uint8Array.from(line) });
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
    const tool = await instance(module, { stdout: sender.stdout, stderr: sender.stderr,
        onFact, onExit });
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
    sentAt = -Infinity;
    const direct = readable(file);
    if (!direct) {
        postMessage({ type: 'sliced' });
    }
    const run = await cut(module, file, direct);
    postMessage({ type: 'done', notes, status: run.status, files: run.files,
        record: run.record }, run.files.map((f) => f.bytes.buffer));
    notes = [];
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
        postMessage({ type: 'failed', notes, message: String(error) });
        notes = [];
    }
};
