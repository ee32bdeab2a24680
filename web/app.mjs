// The page's glue. Each chosen image runs through the command-line tool
// itself, compiled to WebAssembly (createD88cut, inlined before this module);
// this file only hands it the image, runs main and shows what it left.
/* global createD88cut, fflate */

const IMAGE_DIR = '/image';
// The tool cuts into its working directory; it starts empty, so every file in
// it afterwards is one that the tool wrote.
const WORK_DIR = '/cut';
const shiftJis = new TextDecoder('shift_jis');

// Runs `d88cut IMAGE` in a fresh instance, as a process would run: the
// globals start new, and standard output and error are taken byte by byte,
// in the order the tool wrote them.
async function runTool(name, bytes) {
    const output = [];
    const collect = (stream) => (byte) => {
        const last = output[output.length - 1];
        if (last && last.stream === stream) {
            last.bytes.push(byte);
        } else {
            output.push({ stream, bytes: [byte] });
        }
    };
    const tool = await createD88cut({
        thisProgram: 'd88cut',
        stdin: () => null,
        stdout: collect('stdout'),
        stderr: collect('stderr'),
    });
    const imagePath = `${IMAGE_DIR}/${name}`;
    tool.FS.mkdir(IMAGE_DIR);
    tool.FS.writeFile(imagePath, bytes);
    tool.FS.mkdir(WORK_DIR);
    tool.FS.chdir(WORK_DIR);
    const status = tool.callMain([imagePath]);
    // The directory lists the files in the order the tool created them.
    const files = tool.FS.readdir(WORK_DIR)
        .filter((entry) => entry !== '.' && entry !== '..')
        .map((entry) => ({ name: entry, bytes: tool.FS.readFile(`${WORK_DIR}/${entry}`) }));
    return { status, output, files };
}

// "game.d88" gives "game.zip"; a name without an extension keeps it whole.
function zipName(imageName) {
    const dot = imageName.lastIndexOf('.');
    return `${dot > 0 ? imageName.slice(0, dot) : imageName}.zip`;
}

function element(tag, attributes = {}, text = '') {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes)) {
        node.setAttribute(key, value);
    }
    node.textContent = text;
    return node;
}

function downloadLink(name, bytes, text) {
    const blob = new Blob([bytes], { type: 'application/octet-stream' });
    return element('a', { href: URL.createObjectURL(blob), download: name }, text);
}

const byteCount = (n) => `${n.toLocaleString('en')} ${n === 1 ? 'byte' : 'bytes'}`;

let resultCount = 0;

// One result per image: heading, status line, the tool's messages, the files.
function addResult(name) {
    resultCount += 1;
    const heading = element('h2', { id: `result-${resultCount}` }, name);
    const result = element('section',
        { class: 'result', 'aria-busy': 'true', 'aria-labelledby': heading.id });
    const status = element('p', { class: 'status', role: 'status' }, 'Waiting…');
    const log = element('pre', { class: 'log', role: 'log', 'aria-label': `Messages for ${name}` });
    result.append(heading, status, log);
    document.getElementById('results').append(result);
    return { result, status, log };
}

function showRun(name, run, { result, status, log }) {
    for (const { stream, bytes } of run.output) {
        log.append(element('span', { class: stream }, shiftJis.decode(new Uint8Array(bytes))));
    }
    const notes = [];
    if (run.files.length === 0) {
        notes.push('No file was cut from this image. The page cuts PROG and MUS00 to MUS11 only '
            + 'from a disk that it recognises by the signature in its identification sector '
            + '(track 0, sector 2) and whose letter there is A.',
            run.output.length === 0 ? 'It recognised no disk in this image.'
                : 'The messages below name each disk that it recognised.');
    } else {
        notes.push(`Cut ${run.files.length} ${run.files.length === 1 ? 'file' : 'files'}.`);
    }
    if (run.status !== 0) {
        notes.push(`d88cut ended with exit status ${run.status}.`);
    }
    status.textContent = notes.join(' ');
    if (run.files.length === 0) {
        return;
    }
    const list = element('ul', { class: 'files' });
    for (const file of run.files) {
        const item = element('li');
        item.append(downloadLink(file.name, file.bytes, file.name), ' ',
            element('span', { class: 'size' }, byteCount(file.bytes.length)));
        list.append(item);
    }
    const members = Object.fromEntries(run.files.map((file) => [file.name, file.bytes]));
    const archive = fflate.zipSync(members);
    const all = element('p', { class: 'all' });
    all.append(downloadLink(zipName(name), archive, `All files as ${zipName(name)}`), ' ',
        element('span', { class: 'size' }, byteCount(archive.length)));
    result.append(list, all);
}

// One image after another, each on its own: a failure is shown in that
// image's result and the next image still runs.
async function cutImages(fileList) {
    const jobs = Array.from(fileList, (file) => ({ file, view: addResult(file.name) }));
    for (const { file, view } of jobs) {
        view.status.textContent = 'Cutting…';
        try {
            const bytes = new Uint8Array(await file.arrayBuffer());
            showRun(file.name, await runTool(file.name, bytes), view);
        } catch (error) {
            view.status.textContent = `The page could not run d88cut on this file: ${error}`;
        }
        view.result.setAttribute('aria-busy', 'false');
    }
}

const picker = document.getElementById('images');
picker.addEventListener('change', () => {
    cutImages(picker.files);
    // Choosing the same file again is a new run.
    picker.value = '';
});

const drop = document.getElementById('drop');
drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    cutImages(event.dataTransfer.files);
});
// A file dropped beside the zone would otherwise replace the page.
window.addEventListener('dragover', (event) => event.preventDefault());
window.addEventListener('drop', (event) => event.preventDefault());
