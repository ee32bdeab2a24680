// The page's glue. Each image runs through the command-line tool itself,
// compiled to WebAssembly once and instantiated afresh in a Web Worker per
// image (worker.js), a few at a time; this file hands the workers the Files,
// shows the lines and files they send back, ends a worker to cancel, and
// says it all in the reader's language from the catalogues in messages/.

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
// A screen reader needs about this long to say a short status line.
const ANNOUNCE_GAP_MS = 1000;
const LANGUAGE_KEY = 'd88cut-language';

// ---- Language -------------------------------------------------------------

// One catalogue per language, as build-page.mjs found them in messages/; the
// page falls back to English.
const catalogues = JSON.parse(document.getElementById('messages').textContent);
const FALLBACK_LANGUAGE = 'en';
// The script that marks a text as written in a language, where one does.
const scripts = Object.entries(catalogues).filter(([, messages]) => messages.script)
    .map(([lang, messages]) => [lang, new RegExp(messages.script, 'u')]);

function storedLanguage() {
    try {
        return localStorage.getItem(LANGUAGE_KEY);
    } catch {
        return null; // storage refused (some engines from file://)
    }
}

function preferredLanguage() {
    const stored = storedLanguage();
    if (stored in catalogues) {
        return stored;
    }
    for (const tag of navigator.languages ?? [navigator.language]) {
        const base = String(tag).toLowerCase().split('-')[0];
        if (base in catalogues) {
            return base;
        }
    }
    return FALLBACK_LANGUAGE;
}

let language = preferredLanguage();

// A message with its {placeholders} filled; a message with forms picks the
// one for params.count by the language's plural rule.
function t(key, params = {}) {
    let message = catalogues[language][key];
    if (typeof message === 'object') {
        // "=1" is the form for exactly one, where the language says one
        // differently but has no plural form for it.
        const count = params.count ?? params.total ?? 0;
        const form = new Intl.PluralRules(language).select(count);
        message = message[`=${count}`] ?? message[form] ?? message.other;
    }
    return message.replace(/\{(\w+)\}/g, (_, name) => {
        const value = params[name];
        return typeof value === 'number' ? value.toLocaleString(language) : String(value);
    });
}

// A disk's letter as a person can read it: a byte that shows nothing (a
// control, a space) by its code.
const letterText = (letter) => (letter.length !== 1
    || /^[\u0021-\u007e\u00a1-\uffff]$/u.test(letter) ? letter
    : `0x${letter.codePointAt(0).toString(16).toUpperCase().padStart(2, '0')}`);

const listOf = (items, type = 'conjunction') => new Intl.ListFormat(language,
    { style: 'long', type }).format(items);
const byteCount = (n) => t('size', { count: n });
// The language a name is written in, so that a screen reader voices it right.
const langOf = (text) => scripts.find(([, script]) => script.test(text))?.[0]
    ?? FALLBACK_LANGUAGE;

function element(tag, attributes = {}, text = '') {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes)) {
        node.setAttribute(key, value);
    }
    node.textContent = text;
    return node;
}

const nameSpan = (name, attributes = {}) =>
    element('span', { ...attributes, lang: langOf(name) }, name);

// ---- Reasons ---------------------------------------------------------------

// Why something failed, in the page's language, by the error's name (a
// DOMException's, or the name a worker's message begins with).
const REASONS = {
    NotReadableError: 'reasonNotReadable',
    // Firefox's read of a File whose file is gone.
    AbortError: 'reasonNotReadable',
    NotFoundError: 'reasonNotFound',
    NotAllowedError: 'reasonNotAllowed',
    NoModificationAllowedError: 'reasonNotAllowed',
    SecurityError: 'reasonNotAllowed',
    QuotaExceededError: 'reasonNoSpace',
    InvalidModificationError: 'reasonBadName',
    EncodingError: 'reasonFolderFromFile',
};
function reasonText(error) {
    const name = error?.name ?? /^(\w+)(?::|$)/u.exec(String(error ?? ''))?.[1];
    return t(REASONS[name] ?? 'reasonOther');
}
// What Clear gives a zip being made, so that it is dropped without a word.
const CLEARED = new Error('cleared');

// Whether a chosen File still reads at both ends: one changed or removed
// since it was chosen fails, and that is then why its run failed.
async function readProblem(file) {
    try {
        await file.slice(0, 1).arrayBuffer();
        await file.slice(Math.max(0, file.size - 1)).arrayBuffer();
        return null;
    } catch (error) {
        return error;
    }
}

// ---- The tool's module and workers ------------------------------------------

// The worker's code is the block the page holds but never runs; the blob: URL
// works served and from file:// alike. The module is compiled once, here, and
// handed to every worker.
let workerUrl = null;
let toolModule = null;
function startWorker() {
    if (!workerUrl) {
        const code = document.getElementById('worker-code').textContent;
        workerUrl = URL.createObjectURL(new Blob([code], { type: 'text/javascript' }));
    }
    return new Worker(workerUrl);
}

function compiledTool() {
    if (!toolModule) {
        const text = document.getElementById('tool-wasm').textContent.trim();
        const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
        toolModule = WebAssembly.compile(bytes);
    }
    return toolModule;
}

// Every download link's URL, released when its result goes.
function objectUrl(job, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    job.urls.push(url);
    return url;
}

// ---- The page's status line --------------------------------------------------

const announcer = document.getElementById('announce');
let lastAnnounced = 0;
let announceTimer = null;
let pendingStatus = null;

// Says a status once per change that a screen reader can follow: a change
// that comes sooner than the gap waits, and only the latest one is said.
function announce(text, { now = false } = {}) {
    pendingStatus = text;
    const wait = lastAnnounced + ANNOUNCE_GAP_MS - performance.now();
    if (now || wait <= 0) {
        clearTimeout(announceTimer);
        announceTimer = null;
        announcer.textContent = pendingStatus;
        lastAnnounced = performance.now();
    } else if (!announceTimer) {
        announceTimer = setTimeout(() => {
            announceTimer = null;
            announcer.textContent = pendingStatus;
            lastAnnounced = performance.now();
        }, wait);
    }
}

// ---- Results ---------------------------------------------------------------

const jobs = [];
let jobCount = 0;
const list = document.getElementById('results');
const collection = document.getElementById('collection');
const resultsHeading = document.getElementById('results-heading');

// ---- What the tool noted of a run ------------------------------------------
// The worker hands on the driver's notes as they come (web/record_channel.cpp), each
// after the line of output it follows; the last holds the record of the
// whole run. The page learns from them alone, never from the lines.

// A disk's letter byte as the tool writes it, in its Shift_JIS.
// A byte that is no character alone (a Shift_JIS lead byte) is given by its
// code.
const letterOf = (byte) => {
    const text = shiftJis.decode(Uint8Array.of(byte));
    return text === '\ufffd' ? `0x${byte.toString(16).toUpperCase().padStart(2, '0')}` : text;
};

// The disks looked at so far, or all of them once the run is over.
const disksOf = (job) => job.record?.disks ?? job.progress.disks;

// The letters of the disks of the set, each once, in disk order.
const recognisedLetters = (job) => [...new Set(disksOf(job).filter((disk) => disk.recognised)
    .map((disk) => letterOf(disk.letter)))];

// A note from the worker: the run's progress, and the words for the line
// it follows.
function noteFact(job, fact) {
    const { progress } = job;
    switch (fact.fact) {
    case 'opened':
        progress.diskCount = fact.record.diskCount;
        progress.fileTotal = fact.record.files.length;
        break;
    case 'disk':
        progress.disks.push(fact.disk);
        break;
    case 'cutting':
        progress.cutting.add(fact.index);
        break;
    default:
        break;
    }
    const line = job.lastLine[fact.line];
    if (line) {
        line.fact = fact;
        line.children[1].textContent = glossText(job, fact);
    }
}

// How far a running image is: its disks, when it has more than one, and the
// files cut of the product's.
function progressText(job) {
    const { diskCount, disks, cutting, fileTotal } = job.progress;
    const disksPart = diskCount > 1
        ? t('readingDisk', { done: disks.length, total: diskCount }) : '';
    const filesPart = cutting.size > 0 ? t('cutting', { count: cutting.size, total: fileTotal })
        : '';
    if (disksPart && filesPart) {
        return t('progressBoth', { disks: disksPart, files: filesPart });
    }
    return disksPart || filesPart || t('reading');
}

// How a finished job counts in the summary.
function kindOf(job) {
    if (job.state === 'cancelled') {
        return 'cancelled';
    }
    if (job.state === 'failed') {
        return 'failed';
    }
    if (job.files.length > 0) {
        return shortfall(job) ? 'partial' : 'cut';
    }
    const kinds = { noDiskA: 'noDiskA', noSetDisk: 'noSetDisk', notD88: 'notD88' };
    return kinds[job.record?.cause] ?? 'failed';
}

// What was found in the image, for its line.
function foundText(job) {
    const letters = recognisedLetters(job);
    if (letters.length > 0) {
        return t('foundDisks', { count: letters.length,
            letters: listOf(letters.map(letterText)) });
    }
    const keys = { cannotOpen: 'foundNotOpened', notD88: 'foundNoD88', noSetDisk: 'foundNone',
        noDiskA: 'foundNone', diskA: 'foundNone' };
    const key = keys[job.record?.cause];
    return key ? t(key) : '';
}

// The whole sentence that says why nothing was cut.
function nothingCutSentence(job) {
    const record = job.record ?? { cause: 'cannotOpen' };
    const letters = recognisedLetters(job);
    switch (record.cause) {
    case 'cannotOpen':
        return t('sentenceCannotOpen');
    case 'notD88':
        return job.file.size === 0 ? t('sentenceEmpty') : t('sentenceNotD88');
    case 'noSetDisk':
        return record.readable === 0 ? t('sentenceNoIdSector', { count: record.diskCount })
            : t('sentenceNoSetDisk', { count: record.readable });
    case 'noDiskA':
        return t('sentenceNoDiskA', { count: letters.length,
            letters: listOf(letters.map(letterText)) });
    default:
        return t('sentenceDiskAFailed');
    }
}

// A reason the tool gave, in every language it has: the page's own, else the
// fallback's.
function reasonWords(reasons) {
    return reasons?.[language] ?? reasons?.[FALLBACK_LANGUAGE] ?? '';
}

// The words in the page's language for a line of the tool, from the note
// that follows it; empty where the language needs none.
function glossText(job, fact) {
    const words = (key, params) => {
        const text = t(key, params);
        return text ? ` (${text})` : '';
    };
    const file = fact.file ?? {};
    switch (fact.fact) {
    case 'disk':
        return words('glossRecognised', { letter: letterText(letterOf(fact.disk.letter)) });
    case 'cannotOpen':
        return words('glossCannotOpen');
    case 'cutting':
        return words('glossCutting', { name: file.name });
    case 'isTheImage':
        return words('glossIsTheImage', { name: file.name });
    case 'cannotWrite':
        return words('glossCannotWrite', { name: file.name, reason: reasonWords(fact.reason) });
    case 'readError':
        return words('glossCannotRead', { path: job.path, reason: reasonWords(fact.reason) });
    case 'shortRead':
        return words('glossShortRead', { name: file.name, got: file.written, want: file.expected });
    default:
        return '';
    }
}

// One line of the tool's output: its text as the tool wrote it, in the
// language it is written in, then room for its gloss in the page's language,
// filled by the note that follows it.
function logLine(job, stream, text) {
    const line = element('span', { class: stream });
    const body = text.endsWith('\n') ? text.slice(0, -1) : text;
    line.append(element('span', { lang: langOf(body) }, body));
    line.append(element('span', { class: 'gloss' }));
    line.append(text.slice(body.length));
    job.lastLine[stream] = line;
    return line;
}

function glossLines(job) {
    for (const line of job.view.log.children) {
        line.children[1].textContent = line.fact ? glossText(job, line.fact) : '';
    }
}

function addResult(file, path) {
    jobCount += 1;
    const id = `result-${jobCount}`;
    const item = element('li', { class: 'result', id, 'aria-busy': 'true' });
    const details = element('details');
    const summary = element('summary');
    const name = nameSpan(path, { class: 'name', id: `${id}-name` });
    const folder = element('span', { class: 'folder', hidden: '' });
    const found = element('span', { class: 'found' });
    const outcome = element('span', { class: 'outcome' });
    summary.append(name, folder, found, outcome);
    const sentence = element('p', { class: 'sentence' });
    const logHeading = element('h3', { class: 'log-heading' });
    const log = element('pre', { class: 'log' });
    const downloads = element('div', { class: 'downloads' });
    details.append(summary, sentence, logHeading, log, downloads);
    const button = element('button', { type: 'button', id: `${id}-button`,
        'aria-labelledby': `${id}-button ${id}-name` });
    item.append(details, button);
    const view = { item, details, name, folder, found, outcome, sentence, logHeading, log,
        downloads,
        button };
    list.append(item);
    // The size, asked now, fixes what the File is: an engine that learns it
    // only when asked (Chromium) would otherwise take a file changed or
    // removed meanwhile for an empty one, where reads then fail as they should.
    const job = { id, file, path, size: file?.size, state: 'waiting', files: [],
        urls: [], view, progress: { diskCount: 0, disks: [], cutting: new Set(), fileTotal: 0 },
        lastLine: {} };
    // After Cancel, focus goes to the result's line: left on the button, now
    // Remove, a second press (a key's repeat) would remove the result.
    button.addEventListener('click', () => {
        if (job.state === 'waiting' || job.state === 'running') {
            cancel(job);
            if (document.activeElement === button) {
                summary.focus();
            }
        } else {
            remove(job);
        }
    });
    details.addEventListener('toggle', () => {
        if (details.open && !view.downloads.hasChildNodes()) {
            renderDownloads(job);
        }
    });
    jobs.push(job);
    return job;
}

// ---- A partial cut -----------------------------------------------------------

// The files of the product that a run cut from disk A but not whole, by the
// record of the run: those cut short and those not cut; null when every
// file was cut whole or nothing was cut.
function shortfall(job) {
    const files = job.record?.files ?? [];
    if (job.files.length === 0 || files.length === 0) {
        return null;
    }
    const short = files.filter((file) => file.state === 'short');
    const notCut = files.filter((file) => file.state !== 'cut' && file.state !== 'short');
    return short.length + notCut.length > 0 ? { short, notCut, total: files.length } : null;
}

// What a partial cut says: how many of the files, which are short and by how
// much, which are missing.
function partialWords(job, { short, notCut, total }) {
    const count = total - notCut.length;
    const sentence = [t('sentencePartial', { count, total }),
        ...short.map((file) => t('sentenceShort', { name: file.name,
            written: file.written, expected: byteCount(file.expected) }))];
    if (notCut.length > 0) {
        sentence.push(t('sentenceNotCut', { count: notCut.length,
            names: listOf(notCut.map((file) => file.name)) }));
    }
    return { outcome: t('outcomePartial', { count, total }),
        sentence: sentence.join(t('sentenceGap')) };
}

// The line, the sentence and the buttons of a result, in the page's language.
function renderJob(job, { glossed = false } = {}) {
    const { view } = job;
    const finished = job.state !== 'waiting' && job.state !== 'running';
    view.button.textContent = finished ? t('remove') : t('cancel');
    view.button.className = finished ? 'remove' : 'cancel';
    view.logHeading.textContent = t('toolMessages');
    view.logHeading.hidden = view.log.childElementCount === 0;
    if (!glossed) {
        glossLines(job);
    }
    let found = '';
    let outcome;
    let sentence = '';
    let mark = '';
    if (job.state === 'waiting') {
        outcome = t('waiting');
    } else if (job.state === 'running') {
        outcome = progressText(job);
        found = foundText(job);
    } else if (job.state === 'cancelled') {
        outcome = t('outcomeCancelled');
        sentence = job.ran ? t('sentenceCancelled') : t('sentenceCancelledWaiting');
    } else if (job.state === 'failed') {
        outcome = t('outcomeFailed');
        mark = 'error';
        sentence = t(job.failure.key, { name: job.path, reason: reasonText(job.failure.error) });
    } else if (shortfall(job)) {
        found = foundText(job);
        mark = 'partial';
        ({ outcome, sentence } = partialWords(job, shortfall(job)));
    } else if (job.files.length > 0) {
        found = foundText(job);
        outcome = t('outcomeCut', { count: job.files.length });
        sentence = t('sentenceCut', { count: job.files.length });
    } else {
        found = foundText(job);
        outcome = t('outcomeNothing');
        mark = kindOf(job) === 'failed' ? 'error' : 'nothing';
        sentence = nothingCutSentence(job);
    }
    // A run the page could not read to the end has said why.
    if (finished && job.status !== undefined && job.status !== 0 && !job.failure) {
        mark = 'error';
        sentence += `${t('sentenceGap')}${t('sentenceExitStatus', { status: job.status })}`;
    }
    view.found.textContent = found;
    view.found.hidden = !found;
    view.outcome.textContent = outcome;
    view.item.dataset.mark = mark;
    view.sentence.replaceChildren();
    if (mark) {
        view.sentence.append(element('strong', { class: 'mark' },
            t({ error: 'markError', partial: 'markPartial' }[mark] ?? 'markNothing')), ' ');
    }
    view.sentence.append(sentence);
    view.sentence.hidden = !sentence;
    renderDownloads(job);
}

// The downloads of a result, made when it is first opened: a Blob per file
// costs the page's thread, and a collection may hold hundreds of files that
// nobody opens one by one.
function renderDownloads(job) {
    const { downloads, details } = job.view;
    downloads.replaceChildren();
    if (job.files.length === 0 || !details.open) {
        return;
    }
    job.fileUrls ??= job.files.map((file) => objectUrl(job, file.bytes));
    job.zipUrl ??= objectUrl(job, job.zip);
    const files = element('ul', { class: 'files', 'aria-label': t('filesHeading') });
    for (const [i, file] of job.files.entries()) {
        const item = element('li');
        const link = element('a', { href: job.fileUrls[i], download: file.name });
        link.append(nameSpan(file.name));
        item.append(link, ' ', element('span', { class: 'size' }, byteCount(file.bytes.length)));
        files.append(item);
    }
    const all = element('p', { class: 'all' });
    const zip = zipName(job.path);
    const link = element('a', { href: job.zipUrl, download: zip });
    const label = t('imageZip', { name: '\u0000' }).split('\u0000');
    link.append(label[0], nameSpan(zip), label[1] ?? '');
    all.append(link, ' ', element('span', { class: 'size' }, byteCount(job.zip.length)));
    downloads.append(files, all);
}

// "game.d88" gives "game"; a name without an extension stays whole.
function stem(name) {
    const base = name.split('/').at(-1);
    const dot = base.lastIndexOf('.');
    const cut = dot > 0 ? name.length - (base.length - dot) : name.length;
    return name.slice(0, cut);
}
const zipName = (path) => `${stem(path.split('/').at(-1))}.zip`;

function renderPage() {
    document.documentElement.lang = language;
    document.title = t('title');
    for (const node of document.querySelectorAll('[data-text]')) {
        node.textContent = t(node.dataset.text, { extensions: listOf(IMAGE_EXTENSIONS) });
    }
    const footer = document.getElementById('footer');
    footer.textContent = t('footer', { version: footer.dataset.version,
        copyright: footer.dataset.copyright });
    // A switch to each other language, its name written in it.
    const switches = document.getElementById('languages');
    switches.setAttribute('aria-label', t('language'));
    switches.replaceChildren(...Object.keys(catalogues).filter((lang) => lang !== language)
        .map((lang) => element('button', { type: 'button', lang, 'data-lang': lang },
            catalogues[lang].languageName)));
    resultsHeading.textContent = t('resultsHeading', { count: jobs.length });
    for (const job of jobs) {
        renderJob(job);
    }
    if (!announcer.textContent || announcer.dataset.idle) {
        announcer.textContent = t('statusIdle');
        announcer.dataset.idle = 'true';
    }
    updateActions();
}

function updateActions() {
    collection.hidden = jobs.length === 0;
    resultsHeading.textContent = t('resultsHeading', { count: jobs.length });
    const anyCut = jobs.some((job) => job.files.length > 0);
    document.getElementById('download-all').hidden = !anyCut;
    document.getElementById('save-all').hidden = !anyCut || !('showDirectoryPicker' in window);
    showFolders();
}

// Results of one name (images chosen from two folders, which the browser
// does not name) would show as the same line: each shows the folder it
// gets in the zip of everything and in a saved folder.
function showFolders() {
    const named = new Map();
    for (const job of jobs) {
        const key = sameNameKey(job.path);
        named.set(key, (named.get(key) ?? 0) + 1);
    }
    const placed = new Map(folders().map(({ name, job }) => [job, name]));
    for (const job of jobs) {
        const folder = named.get(sameNameKey(job.path)) > 1 ? placed.get(job) : undefined;
        job.view.folder.textContent = folder ? t('inFolder', { folder }) : '';
        job.view.folder.hidden = !folder;
    }
}

// The page-level status: how far the collection is, then what it came to.
function statusNow({ now = false } = {}) {
    delete announcer.dataset.idle;
    const total = jobs.length;
    const done = jobs.filter((job) => job.state !== 'waiting' && job.state !== 'running');
    if (done.length < total) {
        announce(t('statusProgress', { done: done.length, total }), { now });
        return;
    }
    const counts = new Map();
    for (const job of done) {
        const kind = kindOf(job);
        counts.set(kind, (counts.get(kind) ?? 0) + 1);
    }
    const keys = { cut: 'partCut', partial: 'partPartial', noDiskA: 'partNoDiskA',
        noSetDisk: 'partNoSetDisk', notD88: 'partNotD88', failed: 'partFailed',
        cancelled: 'partCancelled' };
    const parts = Object.entries(keys).filter(([kind]) => counts.has(kind))
        .map(([kind, key]) => t(key, { count: counts.get(kind) }));
    announce(t('statusSummary', { total, parts: listOf(parts) }), { now: true });
}

// ---- Running ----------------------------------------------------------------

const queue = [];
let running = 0;
const parallel = Math.max(1, navigator.hardwareConcurrency || 2);

// A result's button changes from Cancel to Remove when its run ends: focus
// that was on it stays on it.
function finish(job, state) {
    const hadFocus = document.activeElement === job.view.button;
    job.state = state;
    job.view.item.setAttribute('aria-busy', 'false');
    renderJob(job);
    if (hadFocus) {
        job.view.button.focus();
    }
    statusNow();
}

// How far a run is, shown once a frame however many lines came: an image
// with many disks sends thousands.
function showProgress(job) {
    if (job.progressFrame) {
        return;
    }
    job.progressFrame = requestAnimationFrame(() => {
        job.progressFrame = null;
        if (job.state === 'running') {
            renderJob(job, { glossed: true });
        }
    });
}

function runJob(job) {
    return new Promise((resolve) => {
        const worker = startWorker();
        job.state = 'running';
        job.ran = true;
        renderJob(job);
        const end = () => {
            worker.terminate();
            job.stop = null;
            resolve();
        };
        job.stop = () => {
            finish(job, 'cancelled');
            end();
        };
        // A run that failed because the file could no longer be read (changed
        // or removed since it was chosen) says that, with the user's name.
        const fail = async (error) => {
            job.failure = { key: 'sentenceFailed', error };
            const problem = await readProblem(job.file);
            if (!job.stop) {
                return; // cancelled meanwhile
            }
            if (problem) {
                job.failure = { key: 'sentenceNotRead', error: problem };
            }
            finish(job, 'failed');
            end();
        };
        worker.onmessage = async ({ data }) => {
            if (data.type === 'output') {
                const text = decodeLine(data.bytes);
                job.view.log.append(logLine(job, data.stream, text));
                showProgress(job);
            } else if (data.type === 'fact') {
                noteFact(job, data.fact);
                showProgress(job);
            } else if (data.type === 'slice') {
                // The worker may not read this File (WebKit, page from file://):
                // the page reads the slice the tool asks for.
                try {
                    const bytes = await job.file.slice(data.start, data.end).arrayBuffer();
                    if (job.stop) {
                        worker.postMessage({ type: 'slice', bytes }, [bytes]);
                    }
                } catch (error) {
                    if (job.stop) {
                        worker.postMessage({ type: 'slice', error: String(error) });
                    }
                }
            } else if (data.type === 'done') {
                const problem = data.status !== 0 ? await readProblem(job.file) : null;
                if (!job.stop) {
                    return; // cancelled meanwhile
                }
                if (problem) {
                    job.failure = { key: 'sentenceNotRead', error: problem };
                }
                job.status = data.status;
                job.files = data.files;
                job.zip = data.zip;
                job.record = data.record;
                finish(job, problem ? 'failed' : 'done');
                updateActions();
                end();
            } else if (data.type === 'failed') {
                fail(data.message);
            }
        };
        worker.onerror = (event) => {
            event.preventDefault();
            fail(event.message);
        };
        compiledTool().then((module) => {
            if (job.stop) {
                worker.postMessage({ type: 'run', module, file: job.file });
            }
        }, fail);
    });
}

function drain() {
    while (running < parallel && queue.length > 0) {
        const job = queue.shift();
        if (job.state !== 'waiting') {
            continue;
        }
        running += 1;
        runJob(job).then(() => {
            running -= 1;
            drain();
        });
    }
}

function cancel(job) {
    if (job.stop) {
        job.stop();
    } else if (job.state === 'waiting') {
        finish(job, 'cancelled');
    }
}

// Removes a result and its downloads; focus goes to the next result's
// button, or the one before, or the picker.
function remove(job) {
    const at = jobs.indexOf(job);
    if (at < 0) {
        return;
    }
    if (job.stop) {
        job.stop();
    }
    jobs.splice(at, 1);
    job.state = 'removed';
    for (const url of job.urls) {
        URL.revokeObjectURL(url);
    }
    job.view.item.remove();
    const next = jobs[at] ?? jobs[at - 1];
    (next ? next.view.button : document.getElementById('images')).focus();
    updateActions();
    announce(t('statusRemoved', { name: job.path }), { now: true });
}

// Images (each with the path it was found under) into the collection; an
// entry that could not be read is a failed result with its reason. A folder
// that held no image is said so.
function cutImages(entries, { folders: empty = [] } = {}) {
    if (entries.length === 0) {
        if (empty.length > 0) {
            delete announcer.dataset.idle;
            announce(t('statusNoImage', { count: empty.length, folders: listOf(empty),
                extensions: listOf(IMAGE_EXTENSIONS, 'disjunction') }), { now: true });
        }
        return;
    }
    const added = entries.map(({ file, path, error }) => {
        const job = addResult(file, path ?? file.name);
        if (error) {
            job.failure = { key: 'sentenceNotRead', error };
            job.state = 'failed';
            job.view.item.setAttribute('aria-busy', 'false');
        }
        return job;
    });
    for (const job of added) {
        renderJob(job);
        if (job.state === 'waiting') {
            queue.push(job);
        }
    }
    updateActions();
    statusNow({ now: true });
    // The list, so that a keyboard or screen-reader user lands on it.
    resultsHeading.focus();
    drain();
}

// ---- Images from the picker, a folder, a drop or a paste --------------------

// The extensions an image is known by: the picker offers them, a folder gives
// the files that carry them.
const IMAGE_EXTENSIONS = ['.d88', '.d77', '.88d'];
const isImageName = (name) => IMAGE_EXTENSIONS.some((extension) =>
    name.toLowerCase().endsWith(extension));
const byPath = (a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0);

const picker = document.getElementById('images');
picker.accept = IMAGE_EXTENSIONS.join(',');
picker.addEventListener('change', () => {
    cutImages(Array.from(picker.files, (file) => ({ file })));
    // Choosing the same file again is a new run.
    picker.value = '';
});
const folderPicker = document.getElementById('folder');
folderPicker.addEventListener('change', () => {
    const files = Array.from(folderPicker.files, (file) => ({ file,
        path: file.webkitRelativePath || file.name }));
    const images = files.filter(({ path }) => isImageName(path)).sort(byPath);
    const folder = files[0]?.path.split('/')[0];
    cutImages(images, { folders: images.length === 0 && folder ? [folder] : [] });
    folderPicker.value = '';
});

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

// A drop or a paste: its images run; a failure to read it at all is a result
// of its own.
function cutTransfer(transfer) {
    transferImages(transfer).then(({ images, folders: empty }) => cutImages(images,
        { folders: empty }), (error) => cutImages([{ path: '', error }]));
}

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
    cutTransfer(event.dataTransfer);
});
// Files pasted anywhere on the page; pasted text is left alone.
document.addEventListener('paste', (event) => {
    const transfer = event.clipboardData;
    const hasFiles = (transfer?.files.length ?? 0) > 0
        || Array.from(transfer?.items ?? []).some((item) => item.kind === 'file');
    if (hasFiles) {
        event.preventDefault();
        cutTransfer(transfer);
    }
});
// The zone opens the chooser wherever it is clicked, as it looks it would.
drop.addEventListener('click', (event) => {
    if (event.target === drop || event.target.classList.contains('hint')) {
        picker.click();
    }
});

// ---- The whole collection: zip, folder, clear --------------------------------

// ---- Names that unpack anywhere ----------------------------------------------

// Windows keeps these names for devices, whatever extension follows.
const DEVICE_NAME =
    /^(con|prn|aux|nul|conin\$|conout\$|com[0-9\u00b9\u00b2\u00b3]|lpt[0-9\u00b9\u00b2\u00b3])$/iu;

// One segment of a path as every system and zip extractor takes it as it
// stands: no character that is a separator, a wildcard or a control
// somewhere, no dot or space at the end (Windows drops them), no device name.
function portableSegment(segment) {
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
const sameNameKey = (path) => path.normalize('NFC').toLowerCase();

// A folder per image that gave files, named after the image (its path in a
// dropped folder, without the extension), with every name portable. A
// segment that would clash gets a number: with another image's folder, with
// a file (as a folder's name or within it), or as a file where a folder is.
function folders() {
    const files = new Set();
    const dirs = new Set();
    const owned = new Set();
    const result = [];
    for (const job of jobs.filter((j) => j.files.length > 0)) {
        const names = job.files.map((file) => portableSegment(file.name));
        const segments = portablePath(stem(job.path));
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
        result.push({ name, job, files: job.files.map((file, i) => ({ name: names[i],
            bytes: file.bytes })) });
    }
    return result;
}

let allUrl = null;
// Clear ends the zip being made: a zip of results that are gone is never offered.
let zipping = null;

function zipAll(entries) {
    const worker = startWorker();
    const run = { worker };
    zipping = run;
    return new Promise((resolve, reject) => {
        run.reject = reject;
        worker.onmessage = ({ data }) => (data.type === 'zipped' ? resolve(data.zip)
            : reject(new Error(data.message)));
        worker.onerror = (event) => {
            event.preventDefault();
            reject(new Error(event.message));
        };
        worker.postMessage({ type: 'zip', entries });
    }).finally(() => {
        worker.terminate();
        if (zipping === run) {
            zipping = null;
        }
    });
}

document.getElementById('download-all').addEventListener('click', async () => {
    const entries = {};
    for (const { name, files } of folders()) {
        for (const file of files) {
            entries[`${name}/${file.name}`] = file.bytes.slice();
        }
    }
    announce(t('statusZipping'), { now: true });
    let zip;
    try {
        zip = await zipAll(entries);
    } catch (error) {
        if (error !== CLEARED) {
            announce(t('statusZipFailed', { reason: reasonText(error) }), { now: true });
        }
        return;
    }
    if (allUrl) {
        URL.revokeObjectURL(allUrl);
    }
    allUrl = URL.createObjectURL(new Blob([zip], { type: 'application/zip' }));
    const link = element('a', { href: allUrl, download: 'd88cut.zip' });
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
    announce(t('statusZipped', { name: 'd88cut.zip', size: byteCount(zip.length) }),
        { now: true });
});

// Writes one image's folder; the folders above it are made as needed.
async function saveFolder(target, { name, files }) {
    let dir = target;
    for (const part of name.split('/')) {
        dir = await dir.getDirectoryHandle(part, { create: true });
    }
    for (const file of files) {
        const handle = await dir.getFileHandle(file.name, { create: true });
        const writable = await handle.createWritable();
        await writable.write(file.bytes);
        await writable.close();
    }
}

// Every image's folder that can be written is written; those that cannot are
// named, with the reason, after the others.
document.getElementById('save-all').addEventListener('click', async () => {
    let target;
    try {
        target = await window.showDirectoryPicker({ mode: 'readwrite' });
    } catch {
        return; // the user closed the picker
    }
    announce(t('statusSaving', { folder: target.name }), { now: true });
    let saved = 0;
    const failed = [];
    for (const folder of folders()) {
        try {
            await saveFolder(target, folder);
            saved += 1;
        } catch (error) {
            // A name the folder refuses comes as a TypeError.
            const reason = error?.name === 'TypeError' ? t('reasonBadName') : reasonText(error);
            failed.push(t('savedFailure', { name: folder.job.path, reason }));
        }
    }
    const said = t('statusSaved', { count: saved, folder: target.name });
    announce(failed.length === 0 ? said : `${said} ${t('statusSaveFailed',
        { count: failed.length, failures: listOf(failed) })}`, { now: true });
});

// Stops every run, empties the results and releases every download's memory.
document.getElementById('clear').addEventListener('click', () => {
    for (const job of [...jobs]) {
        job.stop?.();
        job.state = 'removed';
        for (const url of job.urls) {
            URL.revokeObjectURL(url);
        }
    }
    jobs.length = 0;
    queue.length = 0;
    zipping?.reject(CLEARED);
    if (allUrl) {
        URL.revokeObjectURL(allUrl);
        allUrl = null;
    }
    list.replaceChildren();
    updateActions();
    announce(t('statusCleared'), { now: true });
    picker.focus();
});

document.getElementById('languages').addEventListener('click', (event) => {
    const lang = event.target.closest('button')?.dataset.lang;
    if (!lang) {
        return;
    }
    language = lang;
    try {
        localStorage.setItem(LANGUAGE_KEY, language);
    } catch {
        // Not remembered where storage is refused; the switch still works.
    }
    renderPage();
    // Focus was on the switch, which is now another language's.
    document.querySelector('#languages button')?.focus();
    if (jobs.length > 0) {
        statusNow({ now: true });
    }
});

// ---- Installed and offline when served ----------------------------------------

if (location.protocol === 'http:' || location.protocol === 'https:') {
    const manifest = element('link', { rel: 'manifest', href: 'manifest.webmanifest' });
    document.head.append(manifest);
    navigator.serviceWorker?.register('sw.js').catch(() => {
        // Offline use is a bonus; the page works without it.
    });
}

renderPage();
compiledTool();
