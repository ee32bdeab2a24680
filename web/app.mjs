// The page's glue. Each chosen image runs through the command-line tool
// itself, compiled to WebAssembly, in a Web Worker of its own (worker.js);
// this file only hands the worker the File, shows the lines and files it
// sends back, and ends the worker to cancel.

const shiftJis = new TextDecoder('shift_jis');
const NOTHING_CUT = 'Nothing was cut from this image';

// The worker's code is the block the page holds but never runs; the blob: URL
// is made at the first run, so that it works served and from file:// alike.
let workerUrl = null;
function startWorker() {
    if (!workerUrl) {
        const code = document.getElementById('worker-code').textContent;
        workerUrl = URL.createObjectURL(new Blob([code], { type: 'text/javascript' }));
    }
    return new Worker(workerUrl);
}

function element(tag, attributes = {}, text = '') {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes)) {
        node.setAttribute(key, value);
    }
    node.textContent = text;
    return node;
}

// Every download link's URL, released when the results are cleared.
const objectUrls = new Set();

function downloadLink(name, bytes, text) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    objectUrls.add(url);
    return element('a', { href: url, download: name }, text);
}

const byteCount = (n) => `${n.toLocaleString('en')} ${n === 1 ? 'byte' : 'bytes'}`;
const plural = (n, one, many) => `${n} ${n === 1 ? one : many}`;

// "game.d88" gives "game.zip"; a name without an extension keeps it whole.
function zipName(imageName) {
    const dot = imageName.lastIndexOf('.');
    return `${dot > 0 ? imageName.slice(0, dot) : imageName}.zip`;
}

// The tool's Japanese lines, with what they say in English.
const glosses = [
    [/^Disk (.+) を認識しました\.$/u, (letter) => `disk ${letter} recognised`],
    [/^ファイルをオープンできません\.$/u, () => 'the file cannot be opened'],
];
const JAPANESE = /[\u3000-\u30ff\u4e00-\u9fff\uff00-\uffef]/u;

// One line of the tool's output in its message box: plain text, the Japanese
// marked as such for a screen reader's voice, the gloss after it.
function logLine(stream, text) {
    const line = element('span', { class: stream });
    const body = text.endsWith('\n') ? text.slice(0, -1) : text;
    if (!JAPANESE.test(body)) {
        line.textContent = text;
        return line;
    }
    line.append(element('span', { lang: 'ja' }, body));
    for (const [pattern, gloss] of glosses) {
        const match = pattern.exec(body);
        if (match) {
            line.append(element('span', { class: 'gloss' }, ` (${gloss(...match.slice(1))})`));
        }
    }
    line.append(text.slice(body.length));
    return line;
}

let resultCount = 0;

// One result per image: heading, status line, Cancel, the tool's messages,
// then the files.
function addResult(name) {
    resultCount += 1;
    const heading = element('h2', { id: `result-${resultCount}`, tabindex: '-1' }, name);
    const result = element('section',
        { class: 'result', 'aria-busy': 'true', 'aria-labelledby': heading.id });
    const status = element('p', { class: 'status' }, 'Waiting…');
    const cancel = element('button', { type: 'button', class: 'cancel' }, `Cancel ${name}`);
    const log = element('pre', { class: 'log' });
    result.append(heading, status, cancel, log);
    document.getElementById('results').append(result);
    return { name, result, heading, status, cancel, log };
}

const announcer = document.getElementById('announce');

// The end of a run: the section stops being busy before its last words are
// set, and the page's one live region says it in a line.
function finish(view, text, summary) {
    view.cancel.remove();
    view.result.setAttribute('aria-busy', 'false');
    view.status.textContent = text;
    announcer.textContent = `${view.name}: ${summary}`;
}

// Why no file came out, from the tool's own lines and from what the reader
// finds in the image.
function nothingCut(run, size) {
    const recognised = Array.from(run.lines.join('').matchAll(/^Disk (.+) を認識しました\.$/gmu),
        (match) => match[1]);
    if (recognised.includes('A')) {
        return `${NOTHING_CUT}: disk A was recognised, but its files could not be cut; `
            + 'the messages below say why.';
    }
    if (recognised.length > 0) {
        const disks = recognised.map((letter) => `disk ${letter}`).join(', ');
        return `${NOTHING_CUT}: it holds ${disks} of the set, and the files are on disk A. `
            + 'Add the image that holds disk A.';
    }
    const { disks, readable } = run.disks ?? {};
    if (disks < 0) {
        return `${NOTHING_CUT}: d88cut could not open it.`;
    }
    if (size === 0) {
        return `${NOTHING_CUT}: the file is empty.`;
    }
    if (!(readable > 0)) {
        return `${NOTHING_CUT}: it is not a D88 image; no disk was found in it.`;
    }
    return `${NOTHING_CUT}: it holds ${plural(readable, 'D88 disk', 'D88 disks')}, but none of `
        + 'them is a disk of this set (none carries its signature in sector 2 of track 0).';
}

function showRun(view, run, size) {
    const { result } = view;
    let text;
    let summary;
    if (run.files.length === 0) {
        text = nothingCut(run, size);
        summary = 'nothing cut';
    } else {
        text = `Cut ${plural(run.files.length, 'file', 'files')}.`;
        summary = `${plural(run.files.length, 'file', 'files')} cut`;
    }
    if (run.status !== 0) {
        text += ` d88cut ended with exit status ${run.status}.`;
    }
    if (run.files.length > 0) {
        const list = element('ul', { class: 'files' });
        for (const file of run.files) {
            const item = element('li');
            item.append(downloadLink(file.name, file.bytes, file.name), ' ',
                element('span', { class: 'size' }, byteCount(file.bytes.length)));
            list.append(item);
        }
        const all = element('p', { class: 'all' });
        const zip = zipName(view.name);
        all.append(downloadLink(zip, run.zip, `All files as ${zip}`), ' ',
            element('span', { class: 'size' }, byteCount(run.zip.length)));
        result.append(list, all);
    }
    finish(view, text, summary);
}

// Runs one image in a worker of its own. Resolves when the run is done, has
// failed or was cancelled; Cancel ends the worker at once.
function runImage(job) {
    const { file, view } = job;
    return new Promise((resolve) => {
        const worker = startWorker();
        const lines = [];
        const end = () => {
            worker.terminate();
            job.stop = null;
            resolve();
        };
        job.stop = () => {
            finish(view, 'Cancelled: the run was stopped, and no file was kept.', 'cancelled');
            end();
        };
        worker.onmessage = async ({ data }) => {
            if (data.type === 'output') {
                const text = shiftJis.decode(data.bytes);
                lines.push(text);
                view.log.append(logLine(data.stream, text));
            } else if (data.type === 'unreadable') {
                // The worker may not read this File (WebKit, page from file://):
                // read it here and hand over the bytes.
                try {
                    const bytes = await file.arrayBuffer();
                    if (job.stop) {
                        worker.postMessage({ file, bytes }, [bytes]);
                    }
                } catch (error) {
                    finish(view, `The page could not read this file: ${error}`, 'not read');
                    end();
                }
            } else if (data.type === 'done') {
                showRun(view, { ...data, lines }, file.size);
                end();
            } else if (data.type === 'failed') {
                finish(view, `The page could not run d88cut on this file: ${data.message}`,
                    'failed');
                end();
            }
        };
        worker.onerror = (event) => {
            event.preventDefault();
            finish(view, `The page could not run d88cut on this file: ${event.message}`,
                'failed');
            end();
        };
        view.status.textContent = 'Cutting…';
        worker.postMessage({ file });
    });
}

// Images run one after another, each on its own: a failed or cancelled image
// is shown in its result and the next image still runs.
const queue = [];
let running = false;

async function drain() {
    if (running) {
        return;
    }
    running = true;
    while (queue.length > 0) {
        const job = queue.shift();
        if (!job.cancelled) {
            await runImage(job);
        }
    }
    running = false;
}

const clearButton = document.getElementById('clear');

function cutImages(fileList) {
    const jobs = Array.from(fileList, (file) => ({ file, view: addResult(file.name) }));
    if (jobs.length === 0) {
        return;
    }
    for (const job of jobs) {
        job.view.cancel.addEventListener('click', () => {
            if (job.stop) {
                job.stop();
            } else if (!job.cancelled) {
                job.cancelled = true;
                finish(job.view, 'Cancelled before it ran; no file was cut.', 'cancelled');
            }
        });
        queue.push(job);
    }
    clearButton.hidden = false;
    // The first new result, so that a keyboard or screen-reader user lands on it.
    jobs[0].view.heading.focus();
    drain();
}

// Stops every run, empties the results and releases every download's memory.
clearButton.addEventListener('click', () => {
    for (const job of queue.splice(0)) {
        job.cancelled = true;
    }
    for (const button of document.querySelectorAll('#results .cancel')) {
        button.click();
    }
    for (const url of objectUrls) {
        URL.revokeObjectURL(url);
    }
    objectUrls.clear();
    document.getElementById('results').replaceChildren();
    announcer.textContent = 'Results cleared';
    clearButton.hidden = true;
    document.getElementById('images').focus();
});

const picker = document.getElementById('images');
picker.addEventListener('change', () => {
    cutImages(picker.files);
    // Choosing the same file again is a new run.
    picker.value = '';
});

// The whole page takes a drop; the zone shows that one is coming.
const drop = document.getElementById('drop');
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
    cutImages(event.dataTransfer?.files ?? []);
});
