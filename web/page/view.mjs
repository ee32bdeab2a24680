// What the page shows: its words in the reader's language, a line per image
// with the tool's messages and the downloads, the buttons of the collection
// and the one status line that a screen reader says. What the lines say is
// made in sentences.mjs; this puts it on the page.
import { FolderPlacer, IMAGE_EXTENSIONS, sameNameKey, zipName } from './names.mjs';
import { zipOf } from './runs.mjs';
import { collectionStatus, freshProgress, glossText, isFinished, isIncomplete, resultWords }
    from './sentences.mjs';
import { renderDisks } from './disk-view.mjs';

// A screen reader needs about this long to say a short status line.
const ANNOUNCE_GAP_MS = 1000;
// The lines of the tool in one part of its log (style.css holds their height).
const LOG_PART_LINES = 50;
// The lines of a log drawn in one task.
const LOG_LINES_PER_TASK = LOG_PART_LINES;
// The download URLs made in one task.
const URLS_PER_TASK = 4;

// Runs work on `job` in a task of its own, `name` naming it: asked again
// before it ran, it runs once; a result removed meanwhile is left alone.
function inTask(job, name, work) {
    job.tasks[name] ??= setTimeout(() => {
        job.tasks[name] = null;
        if (job.state !== 'removed') {
            work();
        }
    });
}

// A node's text and whether it is hidden, written only when they change.
function setText(node, text) {
    if (node.textContent !== text) {
        node.textContent = text;
    }
}

function setHidden(node, hidden) {
    if (node.hidden !== hidden) {
        node.hidden = hidden;
    }
}

export function element(tag, attributes = {}, text = '') {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes)) {
        node.setAttribute(key, value);
    }
    node.textContent = text;
    return node;
}

// The view of `page`: page.words are the words of its language, page.jobs its
// results in order, page.reserved the names Windows keeps for devices.
export function makeView(page) {
    const announcer = document.getElementById('announce');
    const list = document.getElementById('results');
    const collection = document.getElementById('collection');
    const resultsHeading = document.getElementById('results-heading');
    let lastAnnounced = 0;
    let announceTimer = null;
    let pendingStatus = null;
    let jobCount = 0;
    // Each image's folder in the zip of everything, placed once: when it and
    // every image added before it have finished, in the order they were
    // added, so that no name hangs on which run ends first and none is
    // worked out again when another image finishes.
    let placer = new FolderPlacer(page.reserved);
    let unplaced = [];
    // The results of each name, letter case ignored: those of a name that
    // another has too show their folder.
    let named = new Map();

    const nameSpan = (name, attributes = {}) =>
        element('span', { ...attributes, lang: page.words.langOf(name) }, name);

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

    // A status that is no longer the idle one, which a language switch
    // would otherwise say again.
    function announceBusy(text, options) {
        delete announcer.dataset.idle;
        announce(text, options);
    }

    // Every download link's URL, released when its result goes.
    function objectUrl(job, bytes) {
        const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
        job.urls.push(url);
        return url;
    }

    // One line of the tool's output, kept until its result is opened, where
    // it is drawn: a collection gives thousands of lines that nobody reads,
    // and each drawn as it came cost the page's thread elements and words.
    function logLine(job, stream, text) {
        const line = { stream, text, fact: null, node: null };
        job.lines.push(line);
        job.lastLine[stream] = line;
        if (job.view.details.open) {
            drawLog(job);
        }
    }

    // A line's gloss in the page's language: the words of the note that
    // followed it, if one did.
    const glossOf = (job, { fact }) => (fact ? glossText(page.words, job, fact) : '');

    // The note that follows a line of the tool gives that line its words.
    function glossLine(job, fact) {
        const line = job.lastLine[fact.line];
        if (line) {
            line.fact = fact;
            if (line.node) {
                line.node.children[1].textContent = glossOf(job, line);
            }
        }
    }

    // The glosses drawn, in the page's language once it has changed: each is
    // written in the language of the moment it is drawn.
    function glossLines(job) {
        if (job.glossedIn === page.words.language) {
            return;
        }
        job.glossedIn = page.words.language;
        for (const line of job.lines) {
            if (line.node) {
                line.node.children[1].textContent = glossOf(job, line);
            }
        }
    }

    // The lines of an opened result not drawn yet: each its text as the tool
    // wrote it, in the language it is written in, then its gloss in the
    // page's language. The lines go in parts that are laid out only near the
    // screen: an image of 64 disks gives some 900 lines, which took an engine
    // up to 55 ms to lay out at once when its result was opened. So are they
    // drawn, a part a task; the log is busy until all are there.
    function drawLog(job) {
        const { log } = job.view;
        const stop = Math.min(job.lines.length, job.linesDrawn + LOG_LINES_PER_TASK);
        for (; job.linesDrawn < stop; job.linesDrawn += 1) {
            const line = job.lines[job.linesDrawn];
            const { text } = line;
            const node = element('span', { class: line.stream });
            const body = text.endsWith('\n') ? text.slice(0, -1) : text;
            node.append(element('span', { lang: page.words.langOf(body) }, body));
            node.append(element('span', { class: 'gloss' }, glossOf(job, line)));
            node.append(text.slice(body.length));
            line.node = node;
            let part = log.lastElementChild;
            if (!part || part.childElementCount === LOG_PART_LINES) {
                part = element('span', { class: 'log-part' });
                log.append(part);
            }
            part.append(node);
        }
        const more = job.linesDrawn < job.lines.length;
        if (log.getAttribute('aria-busy') !== String(more)) {
            log.setAttribute('aria-busy', String(more));
        }
        if (more) {
            inTask(job, 'log', () => drawLog(job));
        }
    }

    // The downloads of a result, made when it is first opened: a Blob per
    // file costs the page's thread (Chromium's up to a millisecond a file),
    // and a collection may hold hundreds of files that nobody opens one by
    // one. So they are made a few a task, and the files show once all are
    // made. So does the image's zip, which follows once made (the downloads
    // are busy until both are there).
    function renderDownloads(job) {
        const { downloads, details } = job.view;
        const { t, byteCount } = page.words;
        if (downloads.hasChildNodes()) {
            downloads.replaceChildren();
        }
        if (job.files.length === 0 || !details.open) {
            return;
        }
        const busy = () => String(job.fileUrls.length < job.files.length
            || (!job.zip && Boolean(job.zipping)));
        job.fileUrls ??= [];
        // One wait for each zip being made, however often this is drawn meanwhile.
        const zipping = job.zip ? null : zipOf(job);
        if (zipping && job.zipWatched !== zipping) {
            job.zipWatched = zipping;
            zipping.then(() => {
                if (job.state !== 'removed') {
                    renderDownloads(job);
                }
            }, () => {
                // Without its zip the result still offers each file.
                downloads.setAttribute('aria-busy', busy());
            });
        }
        downloads.setAttribute('aria-busy', busy());
        if (job.fileUrls.length < job.files.length) {
            inTask(job, 'urls', () => {
                const made = job.fileUrls.length;
                for (const file of job.files.slice(made, made + URLS_PER_TASK)) {
                    job.fileUrls.push(objectUrl(job, file.bytes));
                }
                renderDownloads(job);
            });
            return;
        }
        const files = element('ul', { class: 'files', 'aria-label': t('filesHeading') });
        for (const [i, file] of job.files.entries()) {
            const item = element('li');
            const link = element('a', { href: job.fileUrls[i], download: file.name });
            link.append(nameSpan(file.name));
            item.append(link, ' ', element('span', { class: 'size' },
                byteCount(file.bytes.length)));
            files.append(item);
        }
        downloads.append(files);
        if (!job.zip) {
            return;
        }
        job.zipUrl ??= objectUrl(job, job.zip);
        const all = element('p', { class: 'all' });
        const zip = zipName(job.path, page.reserved, { incomplete: isIncomplete(job) });
        const link = element('a', { href: job.zipUrl, download: zip });
        const label = t('imageZip', { name: '\u0000' }).split('\u0000');
        link.append(label[0], nameSpan(zip), label[1] ?? '');
        all.append(link, ' ', element('span', { class: 'size' }, byteCount(job.zip.length)));
        downloads.append(all);
    }

    // The line, the sentence and the buttons of a result, in the page's
    // language. What has not changed is not written again: each write makes
    // the engine look at the result's style again, and a collection of
    // hundreds is drawn again every frame while it runs.
    function renderJob(job) {
        const { view } = job;
        const said = resultWords(page.words, job);
        setText(view.button, said.button);
        setText(view.room, said.button);
        const buttonClass = said.finished ? 'remove' : 'cancel';
        if (view.button.className !== buttonClass) {
            view.button.className = buttonClass;
        }
        setText(view.logHeading, page.words.t('toolMessages'));
        setHidden(view.logHeading, job.lines.length === 0);
        glossLines(job);
        setText(view.found, said.found);
        setHidden(view.found, !said.found);
        setText(view.outcome, said.outcome);
        if (view.item.dataset.mark !== said.mark) {
            view.item.dataset.mark = said.mark;
        }
        const sentence = [said.mark && said.markText, said.sentence];
        if (view.said?.[0] !== sentence[0] || view.said[1] !== sentence[1]) {
            view.said = sentence;
            view.sentence.replaceChildren();
            if (said.mark) {
                view.sentence.append(element('strong', { class: 'mark' }, said.markText), ' ');
            }
            view.sentence.append(said.sentence);
        }
        setHidden(view.sentence, !said.sentence);
        renderDownloads(job);
        renderDiskView(job);
    }

    // The disks of a finished result, drawn when it is first opened and again
    // in another language: a map per disk costs the page's thread, and most
    // results are never opened.
    function renderDiskView(job) {
        const { view } = job;
        if (!view.details.open || !isFinished(job) || view.disksIn === page.words.language) {
            return;
        }
        view.disksIn = page.words.language;
        view.stopDisks?.();
        view.stopDisks = renderDisks(view.disks, { words: page.words,
            notes: job.progress.diskNotes, names: job.record?.files.map((file) => file.name) ?? [],
            idBase: job.id, element });
    }

    // A new result's line, waiting, of `file` with the `size` asked when it
    // came; `actions` are what its button does.
    function addResult(file, size, path, actions) {
        jobCount += 1;
        const id = `result-${jobCount}`;
        const item = element('li', { class: 'result', id, 'aria-busy': 'true' });
        const details = element('details');
        const summary = element('summary');
        // Room for the button at the summary's end, as wide as the button: the
        // button lies over it, and the sentence, log and files below take the
        // whole width.
        const room = element('span', { class: 'button-room', 'aria-hidden': 'true' });
        const name = nameSpan(path, { class: 'name', id: `${id}-name` });
        const folder = element('span', { class: 'folder', hidden: '' });
        const found = element('span', { class: 'found' });
        const outcome = element('span', { class: 'outcome' });
        summary.append(room, name, folder, found, outcome);
        const sentence = element('p', { class: 'sentence' });
        const logHeading = element('h3', { class: 'log-heading' });
        const log = element('pre', { class: 'log' });
        const downloads = element('div', { class: 'downloads' });
        const disks = element('div', { class: 'disks' });
        details.append(summary, sentence, logHeading, log, downloads, disks);
        const button = element('button', { type: 'button', id: `${id}-button`,
            'aria-labelledby': `${id}-button ${id}-name` });
        item.append(details, button);
        const view = { item, details, summary, room, name, folder, found, outcome, sentence,
            logHeading, log, downloads, disks, button };
        list.append(item);
        const job = { id, file, path, size, state: 'waiting', files: [],
            urls: [], view, progress: freshProgress(), lines: [], linesDrawn: 0, lastLine: {},
            glossedIn: page.words.language, tasks: {} };
        // After Cancel, focus goes to the result's line: left on the button,
        // now Remove, a second press (a key's repeat) would remove the result.
        button.addEventListener('click', () => {
            if (job.state === 'waiting' || job.state === 'running') {
                actions.cancel(job);
                if (document.activeElement === button) {
                    summary.focus();
                }
            } else {
                actions.remove(job);
            }
        });
        details.addEventListener('toggle', () => {
            if (details.open) {
                drawLog(job);
            }
            if (details.open && !view.downloads.hasChildNodes()) {
                renderDownloads(job);
            }
            renderDiskView(job);
        });
        page.jobs.push(job);
        unplaced.push(job);
        job.nameKey = sameNameKey(path);
        const alike = named.get(job.nameKey) ?? new Set();
        named.set(job.nameKey, alike.add(job));
        alike.forEach(showFolder);
        return job;
    }

    // A result that went: its name is no longer shared with it.
    function forget(job) {
        const alike = named.get(job.nameKey);
        alike.delete(job);
        alike.forEach(showFolder);
    }

    // Results of one name (images chosen from two folders, which the browser
    // does not name) would show as the same line: each shows the folder it
    // gets in the zip of everything and in a saved folder.
    function showFolder(job) {
        const folder = named.get(job.nameKey).size > 1 ? job.folder?.name : undefined;
        setText(job.view.folder, folder ? page.words.t('inFolder', { folder }) : '');
        setHidden(job.view.folder, !folder);
    }

    function placeFinished() {
        while (unplaced.length > 0 && isFinished(unplaced[0])) {
            const job = unplaced.shift();
            if (job.state !== 'removed' && job.files.length > 0) {
                job.folder = placer.place(job.path, job.files.map((file) => file.name),
                    { incomplete: isIncomplete(job) });
                showFolder(job);
            }
        }
    }

    // A folder per image that gave files, as the zip of everything and a
    // saved folder hold them: { name, job, files: [{ name, bytes }] }. One
    // that finished after an image still running goes after the folders
    // placed, where it will be placed.
    function folders() {
        let ahead = null;
        return page.jobs.filter((job) => job.files.length > 0).map((job) => {
            ahead ??= job.folder ? null : placer.copy();
            const folder = job.folder ?? ahead.place(job.path, job.files.map((file) => file.name),
                { incomplete: isIncomplete(job) });
            return { name: folder.name, job, files: folder.files.map((name, k) => ({ name,
                bytes: job.files[k].bytes })) };
        });
    }

    // Every result gone: the names they took are free again.
    function clearResults() {
        list.replaceChildren();
        placer = new FolderPlacer(page.reserved);
        unplaced = [];
        named = new Map();
    }

    function updateActions() {
        const { jobs } = page;
        setHidden(collection, jobs.length === 0);
        setText(resultsHeading, page.words.t('resultsHeading', { count: jobs.length }));
        const anyCut = jobs.some((job) => job.files.length > 0);
        setHidden(document.getElementById('download-all'), !anyCut);
        setHidden(document.getElementById('save-all'), !anyCut
            || !('showDirectoryPicker' in window));
        placeFinished();
    }

    // The page-level status: how far the collection is, then what it came to.
    function statusNow({ now = false } = {}) {
        const status = collectionStatus(page.words, page.jobs);
        announceBusy(status.text, { now: now || status.done });
    }

    // Every word of the page in its language.
    function renderPage() {
        const { t, list: listOf, language } = page.words;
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
        switches.replaceChildren(...Object.keys(page.catalogues).filter((lang) => lang !== language)
            .map((lang) => element('button', { type: 'button', lang, 'data-lang': lang },
                page.catalogues[lang].languageName)));
        resultsHeading.textContent = t('resultsHeading', { count: page.jobs.length });
        for (const job of page.jobs) {
            renderJob(job);
            showFolder(job);
        }
        if (!announcer.textContent || announcer.dataset.idle) {
            announcer.textContent = t('statusIdle');
            announcer.dataset.idle = 'true';
        }
        updateActions();
    }

    return { announce, announceBusy, addResult, forget, logLine, glossLine, renderJob, renderPage,
        updateActions, statusNow, folders, clearResults, focusList: () => resultsHeading.focus() };
}
