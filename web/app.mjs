// The page's glue: each image runs through the command-line tool itself,
// compiled to WebAssembly and run in a Web Worker per image (page/runs.mjs);
// this wires the intake, the runs, the collection and the view together and
// keeps the reader's language, from the catalogues in messages/.
import { makeCollection } from './page/collection.mjs';
import { listenForImages } from './page/intake.mjs';
import { IMAGE_EXTENSIONS } from './page/names.mjs';
import { compiledTool, makeRuns } from './page/runs.mjs';
import { element, makeView } from './page/view.mjs';
import { makeWords, preferredLanguage } from './page/words.mjs';

const LANGUAGE_KEY = 'd88cut-language';

function storedLanguage() {
    try {
        return localStorage.getItem(LANGUAGE_KEY);
    } catch {
        return null; // storage refused (some engines from file://)
    }
}

// One catalogue per language, as build-page.mjs found them in messages/, and
// the tool's list of the names Windows keeps for devices.
const catalogues = JSON.parse(document.getElementById('messages').textContent);
const page = {
    catalogues,
    reserved: JSON.parse(document.getElementById('reserved-names').textContent),
    words: makeWords(catalogues, preferredLanguage(catalogues, storedLanguage(),
        navigator.languages ?? [navigator.language])),
    jobs: [],
};
const view = makeView(page);
const runs = makeRuns(page, view, { finished: () => view.updateActions() });
let collection = null;

// Images (each with the path it was found under) into the collection; an
// entry that could not be read is a failed result with its reason. A folder
// that held no image is said so. The results are added a slice at a time,
// each slice a task of its own that starts its runs, so that the page answers
// between them however many images came (the first too: the task that hands
// the images over is the browser's, long already for hundreds of files).
// Images that come meanwhile wait for the slices before them, and Clear
// drops the slices not yet added.
const SLICE_MS = 20;
let intake = Promise.resolve();
// A message to itself, not a timer: a chain of timers waits at least 4 ms
// each after the first few.
const taskChannel = new MessageChannel();
const nextTask = () => new Promise((resolve) => {
    taskChannel.port1.addEventListener('message', resolve, { once: true });
    taskChannel.port1.start();
    taskChannel.port2.postMessage(null);
});

function cutImages(entries, { folders: empty = [], transferred = false } = {}) {
    const { t, list } = page.words;
    if (entries.length === 0) {
        if (empty.length > 0) {
            view.announceBusy(t('statusNoImage', { count: empty.length, folders: list(empty),
                extensions: list(IMAGE_EXTENSIONS, 'disjunction') }), { now: true });
        } else if (transferred) {
            // A drop of text or of nothing leaves no earlier status standing.
            view.announceBusy(t('statusNothingDropped'), { now: true });
        }
        return;
    }
    // A slice that failed has said so; the images after it still come.
    intake = intake.catch(() => {}).then(() => addResults(entries));
}

// Each File's size is asked once, first, for every image: it fixes what the
// File is (an engine that learns it only when asked, Chromium, would
// otherwise take a file changed or removed meanwhile for an empty one, where
// reads then fail as they should). The engine asks its file system for it,
// which takes twice as long once the workers run: so the sizes are asked
// while the workers start, in slices of their own, and the results are added
// in the task where the last size came and those after it.
async function addResults(entries) {
    const generation = runs.generation();
    let sized = 0;
    for (let at = 0; at < entries.length;) {
        await nextTask();
        if (runs.generation() !== generation) {
            return; // cleared meanwhile
        }
        if (sized === 0) {
            runs.prepare(entries.filter((entry) => !entry.error).length);
        }
        const sizing = performance.now();
        while (sized < entries.length && performance.now() - sizing < SLICE_MS) {
            entries[sized].size = entries[sized].file?.size;
            sized += 1;
        }
        if (sized < entries.length) {
            continue;
        }
        const start = performance.now();
        const added = [];
        while (at < entries.length
            && (added.length === 0 || performance.now() - start < SLICE_MS)) {
            const { file, size, path, error } = entries[at];
            at += 1;
            const job = view.addResult(file, size, path ?? file.name, { cancel: runs.cancel,
                remove: collection.remove });
            if (error) {
                job.failure = { key: 'sentenceNotRead', error };
                job.state = 'failed';
                job.view.item.setAttribute('aria-busy', 'false');
            }
            view.renderJob(job);
            added.push(job);
        }
        view.updateActions();
        view.statusNow({ now: added.length === at });
        if (added.length === at) {
            // The list, so that a keyboard or screen-reader user lands on it.
            view.focusList();
        }
        runs.run(added.filter((job) => job.state === 'waiting'));
    }
}

const picker = listenForImages(cutImages, { soon: (count) => runs.standBy(count) });
collection = makeCollection(page, view, runs, picker);

document.getElementById('languages').addEventListener('click', (event) => {
    const lang = event.target.closest('button')?.dataset.lang;
    if (!lang) {
        return;
    }
    page.words = makeWords(catalogues, lang);
    try {
        localStorage.setItem(LANGUAGE_KEY, lang);
    } catch {
        // Not remembered where storage is refused; the switch still works.
    }
    view.renderPage();
    // Focus was on the switch, which is now another language's.
    document.querySelector('#languages button')?.focus();
    if (page.jobs.length > 0) {
        view.statusNow({ now: true });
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

view.renderPage();
compiledTool();
