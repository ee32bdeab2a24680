// The page in Chromium, Firefox and WebKit, served and from file://, in
// every language of messages/, driven as a user drives it: choose, drop or
// paste images and folders, read the results, cancel and remove by keyboard,
// download or save everything. Each result is compared with the command-line
// build's run on the same image: the messages decoded from Shift_JIS, every
// cut file, every member of its zip and of the zip of everything, byte for
// byte. What the page says is checked by its facts (numbers, names, the
// language it is in), which web/tests/unit/ checks in detail without a browser.
//
//   node --test --test-reporter=tap web/tests/page.test.mjs
//   D88CUT_ENGINES=chromium node --test web/tests/page.test.mjs
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync }
    from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { unzipSync } from 'fflate';
import { catalogues, languages, messagePattern, numbers, readMessage, reservedNames, writtenIn }
    from './catalogues.mjs';
import { fitName } from '../page/names.mjs';
import { benchImage, engines, imageCases, imageFiles, launchBrowser, pageFile, productFiles,
    runNative, serveSite, shiftJis, stoppingImage, toolMessage } from './harness.mjs';

// Only against a hang; nothing here is timed.
const LONG = { timeout: 300_000 };
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'),
    'utf8');
// Every catalogue in messages/ is a language of the page.
const catalogue = (lang) => catalogues[lang];
const scripts = languages.filter((lang) => catalogue(lang).script)
    .map((lang) => [lang, new RegExp(catalogue(lang).script, 'u')]);
const langOf = (text) => scripts.find(([, script]) => script.test(text))?.[0] ?? 'en';
// The files the tool cuts from disk A, from the product's table.
const product = productFiles();

// Installed in the page after it loads and before it runs anything. It notes
// what aria-busy and the page's status said, the Blob behind every object URL,
// which URLs were released and which downloads the page started, and amends
// the worker's code so that each tool instance reports what main was given and
// what the working directory held. With readOnly the working directory loses
// its write permission first; an image whose name ends in spinOn keeps its
// worker busy for good after main, as a crafted image could, so that only
// Cancel ends it; one ending in lateOn starts a second late. With slowDisks
// each note of a disk looked at reaches the page that many ms late, as on a
// slow disk, so that the page's progress can be seen between them. With
// holdRun, the run of the image of that name waits until the test calls
// window.held's functions, as with holdZip the zip of everything; zipFails
// makes that zip fail. With failReadsFrom every read of the image from that
// offset on fails, as a disk's would.
function hookPage({ readOnly = false, spinOn = '', lateOn = '', slowDisks = 0, holdRun = '',
    holdZip = false, zipFails = false, failReadsFrom = 0 } = {}) {
    window.toolRuns = [];
    window.sliced = 0;
    window.announced = [];
    window.blobs = new Map();
    window.revoked = [];
    window.downloads = [];
    window.held = [];
    window.terminated = 0;
    window.workersMade = 0;
    window.instancesMade = 0;
    const NativeWorker = window.Worker;
    window.Worker = class extends NativeWorker {
        constructor(...args) {
            super(...args);
            window.workersMade += 1;
            this.addEventListener('message', ({ data }) => {
                if (data.type === 'probe') {
                    window.toolRuns.push(data.run);
                } else if (data.type === 'instance') {
                    window.instancesMade += 1;
                } else if (data.type === 'sliced') {
                    window.sliced += 1;
                }
            });
        }

        postMessage(message, ...rest) {
            if ((message?.type === 'run' && message.file.name === holdRun)
                || (message?.type === 'zip' && holdZip)) {
                window.held.push(() => super.postMessage(message, ...rest));
                return;
            }
            super.postMessage(message, ...rest);
        }

        terminate() {
            window.terminated += 1;
            super.terminate();
        }
    };
    const create = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
        const url = create.call(URL, blob);
        window.blobs.set(url, blob);
        return url;
    };
    const revoke = URL.revokeObjectURL;
    URL.revokeObjectURL = (url) => {
        window.revoked.push(url);
        revoke.call(URL, url);
    };
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function clicked() {
        window.downloads.push({ name: this.download, href: this.href });
        click.call(this);
    };
    const status = document.getElementById('announce');
    new MutationObserver(() => {
        window.announced.push(status.textContent);
    }).observe(status, { childList: true, characterData: true, subtree: true });
    new MutationObserver((records) => {
        for (const record of records) {
            const history = record.target.busyHistory ?? [];
            history.push(record.oldValue);
            record.target.busyHistory = history;
        }
    }).observe(document.body, { subtree: true, attributes: true,
        attributeFilter: ['aria-busy'], attributeOldValue: true });

    /* global createD88cut: writable, fflate */
    // The zip of everything alone fails: its names hold folders.
    const zipProbe = () => {
        const zipSync = fflate.zipSync;
        fflate.zipSync = (entries) => {
            if (Object.keys(entries).some((name) => name.includes('/'))) {
                throw new Error('no zip today');
            }
            return zipSync(entries);
        };
    };
    const probe = (options) => {
        const factory = createD88cut;
        createD88cut = async (settings) => {
            const { onFact } = settings;
            if (options.slowDisks && onFact) {
                settings.onFact = (json, ...bytes) => {
                    if (JSON.parse(json).fact === 'disk') {
                        const until = Date.now() + options.slowDisks;
                        while (Date.now() < until) {
                            // The next disk, late.
                        }
                    }
                    onFact(json, ...bytes);
                };
            }
            const tool = await factory(settings);
            postMessage({ type: 'instance' });
            const runMain = tool.runMain;
            tool.runMain = async (args) => {
                const run = { thisProgram: settings.thisProgram, args,
                    workDir: tool.FS.readdir('.') };
                if (options.readOnly) {
                    tool.FS.chmod('.', 0o555);
                }
                if (options.failReadsFrom) {
                    const ops = tool.FS.filesystems.WORKERFS.stream_ops;
                    const { read } = ops;
                    ops.read = (stream, buffer, offset, length, position) => {
                        if (position >= options.failReadsFrom) {
                            throw new tool.FS.ErrnoError(29); // EIO
                        }
                        return read(stream, buffer, offset, length, position);
                    };
                }
                if (options.lateOn && args[0].endsWith(options.lateOn)) {
                    const until = Date.now() + 1000;
                    while (Date.now() < until) {
                        // Late, as a long run would be.
                    }
                }
                run.status = await runMain(args);
                postMessage({ type: 'probe', run });
                if (options.spinOn && args[0].endsWith(options.spinOn)) {
                    for (;;) {
                        // Busy until the page ends this worker.
                    }
                }
                return run.status;
            };
            return tool;
        };
    };
    document.getElementById('worker-code').textContent
        += `\n;(${probe})(${JSON.stringify({ readOnly, spinOn, lateOn, slowDisks,
            failReadsFrom })});\n`;
    if (zipFails) {
        document.getElementById('zip-worker-code').textContent += `\n;(${zipProbe})();\n`;
    }
}

// A fresh page in the language asked for: the switch is clicked when the
// browser's preference gave the other one. Each page starts with no choice
// remembered: no test sees what another left.
async function openPage(browser, url, { hooks, lang = 'en', ...view } = {}) {
    const page = await browser.newPage(view);
    await page.goto(url);
    assert.equal(await page.evaluate(() => {
        try {
            return localStorage.getItem('d88cut-language');
        } catch {
            return null; // storage refused from file://
        }
    }), null, 'a fresh page remembers no language');
    if (await page.evaluate(() => document.documentElement.lang) !== lang) {
        await page.click(`#languages [data-lang="${lang}"]`);
    }
    assert.equal(await page.evaluate(() => document.documentElement.lang), lang);
    await page.evaluate(hookPage, hooks ?? {});
    return page;
}

// After each test of a suite, though not after each of its subtests, the
// pages it left open are closed, even when it failed: WebKitWebDriver runs
// one browser at a time, and a page left open fails the tests after it.
function closePagesAfterEachTest(suite, browser) {
    afterEach((t) => (t.fullName === `${suite.fullName} > ${t.name}`
        ? browser()?.closePages() : undefined));
}

// Waits until the page shows `count` results and all of them are done.
async function finishedResults(page, count) {
    await page.waitFor((n) => {
        const results = document.querySelectorAll('#results > li');
        return results.length === n
            && Array.from(results).every((result) => result.getAttribute('aria-busy') === 'false');
    }, count);
}

function assertSameBytes(got, want, what) {
    if (Buffer.compare(got, want) === 0) {
        return;
    }
    let at = 0;
    while (at < got.length && at < want.length && got[at] === want[at]) {
        ++at;
    }
    assert.fail(`${what}: got ${got.length} bytes, want ${want.length}; first difference at ${at}`);
}

// Reads result `index` as the page shows it, opened, as its downloads appear
// only then. The message box's text is read without the glosses the page
// adds after the tool's lines.
function readResult(page, index) {
    return page.evaluate(async (i) => {
        const item = document.querySelectorAll('#results > li')[i];
        const details = item.querySelector('details');
        if (!details.open) {
            details.open = true;
            await new Promise((resolve) => {
                details.addEventListener('toggle', resolve, { once: true });
            });
        }
        // The image's zip is made when its files are first shown, and its
        // log drawn a few parts a task.
        while (item.querySelector('.downloads[aria-busy="true"], .log[aria-busy="true"]')) {
            await new Promise((resolve) => {
                setTimeout(resolve, 10);
            });
        }
        // The log's lines, in the parts it is laid out in.
        const lines = Array.from(item.querySelector('pre.log').children,
            (part) => Array.from(part.children)).flat();
        const plain = (line) => Array.from(line.childNodes, (child) =>
            (child.nodeType === Node.ELEMENT_NODE && child.classList.contains('gloss')
                ? '' : child.textContent)).join('');
        const name = item.querySelector('summary .name');
        const sentence = item.querySelector('.sentence');
        return {
            name: name.textContent,
            nameLang: name.getAttribute('lang'),
            found: item.querySelector('summary .found').textContent,
            outcome: item.querySelector('summary .outcome').textContent,
            mark: item.dataset.mark,
            sentence: sentence.hidden ? '' : sentence.textContent,
            log: lines.map(plain).join(''),
            segments: lines.map((line) => ({ stream: line.className,
                text: plain(line) })),
            lines: lines.map((line) => ({ lang: line.firstChild.lang,
                text: line.firstChild.textContent, gloss: line.children[1].textContent })),
            liveRegions: item.querySelectorAll('[role="log"], [role="status"], [aria-live]')
                .length,
            button: item.querySelector('button').textContent,
            buttonName: item.querySelector('button').getAttribute('aria-labelledby').split(' ')
                .map((id) => document.getElementById(id).textContent).join(' '),
            links: Array.from(item.querySelectorAll('a[download]'), (link) => ({
                name: link.getAttribute('download'), line: link.parentElement.textContent,
                langs: Array.from(link.querySelectorAll('[lang]'), (node) => node.lang),
                href: link.href })),
            busyHistory: [...(item.busyHistory ?? []), item.getAttribute('aria-busy')],
        };
    }, index);
}

// The bytes behind a download: the Blob the page made for it, read in the
// page. The three engines hand a clicked download to their drivers in three
// different ways; what the link offers is this Blob.
async function blobBytes(page, href) {
    const base64 = await page.evaluate(async (url) => {
        const bytes = new Uint8Array(await window.blobs.get(url).arrayBuffer());
        let text = '';
        for (let at = 0; at < bytes.length; at += 0x8000) {
            text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
        }
        return btoa(text);
    }, href);
    return Buffer.from(base64, 'base64');
}

// The facts a text of the page holds, whatever its words: the numbers, in
// any order (the names' own digits left out), each name, and the language it
// is written in.
function assertFacts(text, lang, { numbers: want, names = [] }, what) {
    let rest = text;
    for (const name of names) {
        assert.ok(text.includes(name), `${what}: ${name} in "${text}"`);
        rest = rest.split(name).join(' ');
    }
    const sorted = (list) => [...list].sort((x, y) => x - y);
    if (want) {
        assert.deepEqual(sorted(numbers(rest)), sorted(want), `${what}: the numbers of "${text}"`);
    }
    assert.ok(writtenIn(text, lang, names), `${what}: "${text}" is in ${lang}`);
}

// A text's words of one language in one piece: a whole token, not part of one.
const tokens = (text) => text.split(/[\s\p{P}]+/u).filter(Boolean);

// What each image that gives nothing is, and what the page's sentence of it
// says: the catalogue's sentence where it takes nothing from the run, else
// the facts (the disks' letters, the counts; track 0 and sector 2 are where
// the tool looks).
const why = {
    'ディスクB.d88': { kind: 'noDiskA', found: ['B'], facts: { names: ['B'], numbers: [] } },
    'unrecognised.d88': { kind: 'noSetDisk', found: 'foundNone',
        facts: { numbers: [3, 0, 2] } },
    'readme.txt': { kind: 'notD88', found: 'foundNoD88', key: 'sentenceNotD88' },
    'picture.png': { kind: 'notD88', found: 'foundNoD88', key: 'sentenceNotD88' },
    'empty.d88': { kind: 'notD88', found: 'foundNoD88', key: 'sentenceEmpty' },
    'unformatted.d88': { kind: 'noSetDisk', found: 'foundNone', facts: { numbers: [1, 0, 2] } },
    'million.d88': { kind: 'noSetDisk', found: 'foundNone', facts: { numbers: [64, 0, 2] } },
};

// What each image holds, as its line names it: the letters of the disks of
// the set, or the catalogue's words for none.
const foundOf = (name) => why[name]?.found ?? ['A', 'B'];

// The tool's lines that a language glosses: a recognised disk (with its
// letter) and the cutting of a file (with its name), as mksample has them.
const [recognisedBefore, recognisedAfter, ...more] = toolMessage('recognised', 'A').split('A');
assert.deepEqual(more, [], 'the letter appears once in the line of a recognised disk');
const cuttingLines = toolMessage('cutting').split('\n').filter(Boolean);
const cuttingBefore = cuttingLines[0].slice(0, -product[0].name.length);
function checkGloss(lang, { text, gloss }) {
    const line = `${text}\n`;
    const letter = line.startsWith(recognisedBefore) && line.endsWith(recognisedAfter)
        ? line.slice(recognisedBefore.length, -recognisedAfter.length) : null;
    const file = text.startsWith(cuttingBefore) ? text.slice(cuttingBefore.length) : null;
    const key = (letter !== null && 'glossRecognised') || (file !== null && 'glossCutting');
    if (!key || !catalogue(lang)[key]) {
        assert.equal(gloss, '', `${text}: no gloss in ${lang}`);
        return;
    }
    assert.match(gloss, /^ \(.+\)$/u, `${text}: its gloss`);
    assertFacts(gloss, lang, { names: [letter ?? file] }, `${text}: its gloss`);
}

// What a line that gave files says: how many, in the language.
function checkCut(lang, seen, count) {
    assert.equal(seen.mark, '');
    assertFacts(seen.outcome, lang, { numbers: [count] }, 'the outcome');
    assertFacts(seen.sentence, lang, { numbers: [count] }, 'the sentence');
}

// Checks one finished result against the command line's run on the image.
async function checkResult(page, index, { name, path = name, zip, found }, native, lang) {
    const words = catalogue(lang);
    const seen = await readResult(page, index);
    assert.equal(seen.name, path);
    assert.equal(seen.nameLang, langOf(path), 'the name is marked with its own language');
    assert.deepEqual(seen.busyHistory, ['true', 'false'], 'aria-busy goes from true to false');
    assert.equal(seen.liveRegions, 0, 'the result holds no live region of its own');
    assert.equal(seen.button, words.remove);
    assert.equal(seen.buttonName, `${words.remove} ${path}`);

    const stream = (which) => seen.segments.filter((s) => s.stream === which)
        .map((s) => s.text).join('');
    assert.equal(stream('stderr'), shiftJis.decode(native.stderr), 'standard error');
    assert.equal(stream('stdout'), shiftJis.decode(native.stdout), 'standard output');
    assert.equal(seen.log, shiftJis.decode(native.combined), 'both streams in the order written');
    for (const line of seen.lines) {
        assert.equal(line.lang, langOf(line.text), `${line.text}: its language`);
        checkGloss(lang, line);
    }
    const letters = found ?? foundOf(name);
    if (typeof letters === 'string') {
        assert.equal(seen.found, words[letters], 'what was found');
    } else {
        assertFacts(seen.found, lang, { numbers: [] }, 'what was found');
        assert.deepEqual(tokens(seen.found).filter((token) => /^[A-Z]$/u.test(token)), letters,
            `each disk of the set once, in order: ${seen.found}`);
    }

    if (native.files.length === 0) {
        assert.deepEqual(seen.links, [], 'no download and no zip when nothing was cut');
        assert.equal(seen.outcome, words.outcomeNothing);
        assert.equal(seen.mark, 'nothing');
        const { key, facts } = why[name];
        assert.ok(seen.sentence.startsWith(`${words.markNothing} `), seen.sentence);
        const sentence = seen.sentence.slice(words.markNothing.length + 1);
        if (key) {
            assert.equal(sentence, words[key]);
        } else {
            assertFacts(sentence, lang, facts, `why ${name} gave nothing`);
        }
        return;
    }
    assert.equal(native.status, 0);
    checkCut(lang, seen, native.files.length);
    assert.deepEqual(seen.links.slice(0, -1).map((link) => link.name).sort(),
        native.files.map((file) => file.name), 'the files');
    assert.equal(seen.links.at(-1).name, zip, 'the zip comes after the files');
    for (const want of native.files) {
        const link = seen.links.find(({ name: offered }) => offered === want.name);
        assert.ok(link.line.startsWith(`${want.name} `), link.line);
        assertFacts(link.line, lang, { names: [want.name], numbers: [want.bytes.length] },
            `the line of ${want.name}`);
        assert.deepEqual(link.langs, ['en']);
        assertSameBytes(await blobBytes(page, link.href), want.bytes, `download ${want.name}`);
    }
    const archive = await blobBytes(page, seen.links.at(-1).href);
    assertFacts(seen.links.at(-1).line, lang, { names: [zip], numbers: [archive.length] },
        'the line of the zip');
    assert.deepEqual(seen.links.at(-1).langs, [langOf(zip)]);
    const members = unzipSync(archive);
    assert.deepEqual(Object.keys(members).sort(), native.files.map((file) => file.name));
    for (const want of native.files) {
        assertSameBytes(Buffer.from(members[want.name]), want.bytes, `${zip} member ${want.name}`);
    }
}

// A result whose file the page could not read: failed, an error that names
// it with one of the reasons.
function checkNotRead(seen, lang, path, reasons) {
    const words = catalogue(lang);
    assert.deepEqual({ name: seen.name, outcome: seen.outcome, mark: seen.mark,
        links: seen.links }, { name: path, outcome: words.outcomeFailed, mark: 'error',
        links: [] });
    assert.ok(seen.sentence.startsWith(`${words.markError} `), seen.sentence);
    const reason = reasons.map((key) => words[key]).find((text) => seen.sentence.includes(text));
    assert.ok(reason, `${seen.sentence}: one of ${reasons.join(', ')}`);
    assertFacts(seen.sentence, lang, { names: [path, reason], numbers: [] }, 'the sentence');
}

// The status's summary: the total, then the count of each kind.
function checkSummary(lang, text, total, counts) {
    assertFacts(text, lang, { numbers: [total, ...counts] }, 'the summary');
}

// "Download all": the page's zip holds a folder per image that gave files,
// each file the command line's bytes.
async function checkDownloadAll(page, folders) {
    await page.click('#download-all');
    await page.waitFor(() => window.downloads.length > 0);
    const [download] = await page.evaluate(() => window.downloads);
    assert.equal(download.name, 'd88cut.zip');
    const members = unzipSync(await blobBytes(page, download.href));
    const want = folders.flatMap(({ folder, native }) => native.files.map((file) => ({
        path: `${folder}/${file.name}`, bytes: file.bytes })));
    assert.deepEqual(Object.keys(members).sort(), want.map(({ path }) => path).sort());
    for (const { path, bytes } of want) {
        assertSameBytes(Buffer.from(members[path]), bytes, `d88cut.zip member ${path}`);
    }
}

// axe-core's WCAG 2.2 A and AA rules on the page as it stands, every result
// opened. The engine's driver runs the script, so the page's policy does not
// apply to it.
async function axeViolations(page) {
    if (!(await page.evaluate(() => Boolean(window.axe)))) {
        await page.runScript(axeSource);
    }
    return page.evaluate(async () => {
        for (const details of document.querySelectorAll('#results details')) {
            details.open = true;
        }
        const results = await window.axe.run(document, { runOnly: { type: 'tag',
            values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'] } });
        return results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`);
    });
}

// Drops a folder tree on the page as the engines hand one over: entries read
// in batches, subfolders and files of every kind. A node with `fails` gives
// that error when it is read, as a folder that went away or a dangling link
// does.
function dropFolder(page, tree) {
    return page.evaluate((root) => {
        const entry = (node) => {
            const failure = () => new DOMException('gone', node.fails);
            if (node.children) {
                return { isFile: false, isDirectory: true, name: node.name,
                    createReader: () => {
                        let at = 0;
                        return { readEntries: (resolve, reject) => {
                            if (node.fails) {
                                setTimeout(() => reject(failure()), 0);
                                return;
                            }
                            // Two at a time, as a reader may give them.
                            const batch = node.children.slice(at, at + 2).map(entry);
                            at += 2;
                            setTimeout(() => resolve(batch), 0);
                        } };
                    } };
            }
            const bytes = Uint8Array.from(atob(node.base64 ?? ''), (c) => c.charCodeAt(0));
            return { isFile: true, isDirectory: false, name: node.name,
                file: (resolve, reject) => (node.fails ? reject(failure())
                    : resolve(new File([bytes], node.name))) };
        };
        const items = [{ kind: 'file', webkitGetAsEntry: () => entry(root),
            getAsFile: () => null }];
        const event = new Event('drop', { bubbles: true, cancelable: true });
        Object.defineProperty(event, 'dataTransfer', { value: { items, files: [] } });
        document.querySelector('h1').dispatchEvent(event);
    }, tree);
}

const cases = imageCases();
const natives = new Map(cases.map(({ name, bytes }) => [name, runNative(name, bytes)]));
const sample = cases[0];
// Twenty images: every case, and copies of the sample under names in both
// scripts.
const copies = Array.from({ length: 20 - cases.length }, (_, i) => ({
    name: i % 2 ? `copy ${i}.d88` : `コピー${i}.d88`, bytes: sample.bytes,
    zip: i % 2 ? `copy ${i}.zip` : `コピー${i}.zip`, native: natives.get(sample.name) }));
const collection = [...cases.map((image) => ({ ...image, native: natives.get(image.name) })),
    ...copies];
const collectionFiles = imageFiles(collection);
const caseFiles = imageFiles(cases);
after(() => {
    collectionFiles.remove();
    caseFiles.remove();
});
const pathOf = (name) => caseFiles.paths[cases.findIndex((image) => image.name === name)];
const stem = (name) => (name.lastIndexOf('.') > 0 ? name.slice(0, name.lastIndexOf('.')) : name);

// The command line's run is the reference; make sure it says something.
test('the reference runs cut files from exactly the images that name a zip', () => {
    const cut = cases.filter(({ name }) => natives.get(name).files.length > 0);
    const named = cases.filter(({ zip }) => zip);
    assert.deepEqual(cut.map(({ name }) => name), named.map(({ name }) => name));
    assert.equal(cut.length, 4);
    assert.equal(collection.length, 20);
    assert.deepEqual(cases.filter(({ zip }) => !zip).map(({ name }) => name).sort(),
        Object.keys(why).sort());
});

// One run of the collection of twenty, then the zip of everything. With
// `approach`, the pointer comes over the drop zone first, as a user's does.
async function collectionRun(t, page, lang, { sliced, approach = false }) {
    const cores = await page.evaluate(() => navigator.hardwareConcurrency || 2);
    if (approach) {
        await t.test('the pointer over the drop zone starts a worker per core, each with an '
            + 'instance ready', async () => {
            await page.hover('#drop');
            await page.waitFor((n) => window.instancesMade === n, cores);
            assert.equal(await page.evaluate(() => window.workersMade), cores);
        });
    }
    await page.setFiles('#images', collectionFiles.paths);
    // The results come in a task after the one that hands the files over,
    // and focus with the first of them.
    await page.waitFor(() => document.querySelectorAll('#results > li').length > 0);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'results-heading',
        'focus moves to the list of results');
    await finishedResults(page, collection.length);
    if (approach) {
        await t.test('the images ran on the workers standing by, none started for them',
            async () => {
                assert.equal(await page.evaluate(() => window.workersMade), cores);
            });
    }
    for (const [i, image] of collection.entries()) {
        await t.test(`${image.name}: ${image.about ?? 'a copy of the sample'}`, () =>
            checkResult(page, i, image, image.native, lang));
    }
    await t.test('each image runs once, in an instance of its own, from an empty folder',
        async () => {
            const runs = await page.evaluate(() => window.toolRuns);
            assert.deepEqual(runs.map((run) => run.args[0]).sort(),
                collection.map(({ name }) => `/image/${name}`).sort());
            for (const run of runs) {
                const name = run.args[0].slice('/image/'.length);
                assert.deepEqual(run, { thisProgram: 'd88cut', args: [`/image/${name}`],
                    workDir: ['.', '..'],
                    status: collection.find((image) => image.name === name).native.status });
            }
        });
    await t.test('the status says how far, then what it came to', async () => {
        const announced = await page.evaluate(() => window.announced);
        const kinds = ['cut', 'noDiskA', 'noSetDisk', 'notD88'];
        const kindOf = ({ name, native }) => (native.files.length > 0 ? 'cut' : why[name].kind);
        checkSummary(lang, announced.at(-1), collection.length, kinds.map((kind) =>
            collection.filter((image) => kindOf(image) === kind).length));
        assert.ok(announced.length < collection.length,
            `${announced.length} messages: changes that come close are said once`);
        assert.equal(new Set(announced).size, announced.length, 'no message said twice');
    });
    await t.test('Download all holds a folder per image, named after it', () =>
        checkDownloadAll(page, collection.filter(({ native }) => native.files.length > 0)
            .map(({ name, native }) => ({ folder: stem(name), native }))));
    await t.test(sliced ? 'the page read the slices the tool asked for'
        : 'the workers read every File in place', async () => {
        assert.equal(await page.evaluate(() => window.sliced), sliced ? collection.length : 0);
    });
}

// A file removed after it was chosen and before its run reads it: the line
// says so with the user's name, in Japanese, from either kind of read (in
// place, or the slices the page reads for WebKit from file://). With
// `afterOne`, the worker that runs it has read another image's File first.
async function removedMidRun(browser, url, { afterOne = false } = {}) {
    const page = await openPage(browser, url, { lang: 'ja', hooks: { holdRun: 'ゲーム.d88' } });
    const before = afterOne ? 1 : 0;
    if (afterOne) {
        await page.setFiles('#images', [pathOf(sample.name)]);
        await finishedResults(page, 1);
    }
    const gone = imageFiles([{ name: 'ゲーム.d88', bytes: sample.bytes }]);
    await page.setFiles('#images', gone.paths);
    await page.waitFor(() => window.held.length === 1);
    gone.remove();
    await page.evaluate(() => window.held[0]());
    await finishedResults(page, before + 1);
    const seen = await readResult(page, before);
    checkNotRead(seen, 'ja', 'ゲーム.d88', ['reasonNotReadable', 'reasonNotFound']);
    // Where the tool names the image, its name reads as written:
    // the path is UTF-8, not Shift_JIS as the tool's own words are.
    // and the gloss gives the tool's reason in Japanese too.
    const cannot = seen.lines.filter(({ text }) => text.startsWith('cannot'));
    assert.ok(cannot.length > 0, 'the tool says that it could not read the image');
    for (const line of cannot) {
        assert.match(line.text, /^cannot read \/image\/ゲーム\.d88: /u);
        assert.match(line.gloss, /^ \(.+\)$/u);
        assertFacts(line.gloss, 'ja', { names: ['ゲーム.d88'] }, 'the gloss');
        assert.doesNotMatch(line.gloss.replace('ゲーム.d88', ''), /[A-Za-z]/u,
            'the reason in Japanese too');
    }
    checkSummary('ja', await page.evaluate(() => window.announced.at(-1)), before + 1,
        afterOne ? [1, 1] : [1]);
    await page.close();
}

for (const engine of engines) {
    describe(`${engine}, served on 127.0.0.1`, (suite) => {
        let server;
        let browser;
        before(async () => {
            server = await serveSite();
            browser = await launchBrowser(engine);
        });
        closePagesAfterEachTest(suite, () => browser);
        after(async () => {
            await browser?.close();
            await server?.close();
        });

        test('every word in the page\'s language; the switch is remembered', LONG, async () => {
            const page = await openPage(browser, server.url);
            const words = (lang) => page.evaluate(() => ({
                lang: document.documentElement.lang, title: document.title,
                chooser: document.querySelector('label[for="images"]').textContent,
                switches: Array.from(document.querySelectorAll('#languages button'),
                    (button) => ({ text: button.textContent, lang: button.lang })),
                status: document.getElementById('announce').textContent,
                statusShown: getComputedStyle(document.getElementById('announce')).display,
                untranslated: Array.from(document.querySelectorAll('[data-text]'))
                    .filter((node) => !node.textContent).map((node) => node.dataset.text),
            })).then((seen) => {
                const messages = catalogue(lang);
                assert.deepEqual(seen, { lang, title: messages.title,
                    chooser: messages.chooseImages,
                    switches: languages.filter((other) => other !== lang).map((other) => ({
                        text: catalogue(other).languageName, lang: other })),
                    status: messages.statusIdle, statusShown: 'block', untranslated: [] });
            });
            await words('en');
            for (const lang of languages.filter((other) => other !== 'en')) {
                await page.click(`#languages [data-lang="${lang}"]`);
                await words(lang);
                await page.goto(server.url);
                await words(lang);
                await page.click('#languages [data-lang="en"]');
                await page.goto(server.url);
                await words('en');
            }
            await page.close();
        });

        test('an opened result\'s glosses follow a switch of language', LONG, async () => {
            const page = await openPage(browser, server.url);
            await page.setFiles('#images', [pathOf(sample.name)]);
            await finishedResults(page, 1);
            for (const line of (await readResult(page, 0)).lines) {
                checkGloss('en', line);
            }
            for (const lang of languages.filter((other) => other !== 'en')) {
                await page.click(`#languages [data-lang="${lang}"]`);
                for (const line of (await readResult(page, 0)).lines) {
                    checkGloss(lang, line);
                }
            }
            await page.close();
        });

        test('a log of more lines than a part is drawn whole, and busy until then', LONG,
            async () => {
                // 21 sets of disks A, B and another: 63 disks, a line or more each.
                const bytes = Buffer.concat(Array(21).fill(sample.bytes));
                const many = imageFiles([{ name: 'many sets.d88', bytes }]);
                const native = runNative('many sets.d88', bytes);
                const page = await openPage(browser, server.url);
                try {
                    await page.setFiles('#images', many.paths);
                    await finishedResults(page, 1);
                    const seen = await readResult(page, 0);
                    assert.ok(seen.lines.length > 100, `${seen.lines.length} lines`);
                    assert.equal(seen.log, shiftJis.decode(native.combined));
                    assert.equal(await page.evaluate(() => document
                        .querySelector('#result-1 .log').getAttribute('aria-busy')), 'false');
                } finally {
                    many.remove();
                    await page.close();
                }
            });

        test('the image picker is a labelled <input type="file" multiple>', LONG, async () => {
            const page = await openPage(browser, server.url);
            const picker = await page.evaluate(() => {
                const input = document.getElementById('images');
                const folder = document.getElementById('folder');
                return { type: input.type, multiple: input.multiple, accept: input.accept,
                    label: input.labels[0].textContent, folder: folder.labels[0].textContent };
            });
            assert.deepEqual(picker, { type: 'file', multiple: true, accept: '.d88,.d77,.88d',
                label: catalogue('en').chooseImages, folder: catalogue('en').chooseFolder });
            // A switch to each other language, then the picker.
            for (let i = 0; i < languages.length; ++i) {
                await page.pressTab();
            }
            assert.equal(await page.evaluate(() => document.activeElement.id), 'images',
                'after the language switches, the picker is what the keyboard reaches');
            await page.close();
        });

        for (const lang of languages) {
            test(`${lang}: a collection of twenty images gives what the command line gives`,
                LONG, async (t) => {
                    server.asked.length = 0;
                    const page = await openPage(browser, server.url, { lang });
                    await collectionRun(t, page, lang, { sliced: false,
                        approach: lang === 'ja' });
                    await t.test('no console error', () => {
                        assert.deepEqual(page.problems, []);
                    });
                    await page.close();
                });
        }

        test('a dropped folder gives every .d88 in it and its subfolders', LONG, async () => {
            const page = await openPage(browser, server.url, { lang: 'ja' });
            const base64 = sample.bytes.toString('base64');
            const other = cases.find(({ name }) => name === 'ディスクB.d88');
            await dropFolder(page, { name: 'ゲーム', children: [
                { name: 'A面.d88', base64 },
                { name: 'notes.txt', base64: Buffer.from('not an image\n').toString('base64') },
                { name: 'disk2', children: [{ name: 'b.D88', base64 }] },
                { name: 'sub', children: [
                    { name: 'deeper', children: [
                        { name: 'ディスクB.d88', base64: other.bytes.toString('base64') },
                        { name: 'c.d88', base64 }] },
                    { name: 'readme.md', base64 }] },
            ] });
            await finishedResults(page, 4);
            const paths = ['ゲーム/A面.d88', 'ゲーム/disk2/b.D88', 'ゲーム/sub/deeper/c.d88',
                'ゲーム/sub/deeper/ディスクB.d88'];
            for (const [i, path] of paths.entries()) {
                const name = path.split('/').at(-1);
                const isB = name === 'ディスクB.d88';
                await checkResult(page, i, { name: isB ? name : 'sample.d88', path,
                    zip: `${stem(name)}.zip` }, natives.get(isB ? name : sample.name), 'ja');
            }
            await checkDownloadAll(page, paths.slice(0, 3).map((path) => ({
                folder: stem(path), native: natives.get(sample.name) })));
            assert.deepEqual(page.problems, []);
            await page.close();
        });

        test('Download all and Save all give names that unpack anywhere, never merged',
            LONG, async () => {
                const page = await openPage(browser, server.url);
                // Each name, and the folder that it gives.
                // A backslash separates folders in every engine, as Chromium reads it.
                const awkward = [['...d88', '__'], ['a\\b.d88', 'a/b'], ['CON.d88', 'CON_'],
                    ['game..d88', 'game_'], ['game. .d88', 'game__'],
                    ['nul.tar.d88', 'nul_.tar'], ['a:b?.d88', 'a_b_'], ['com1 .d88', 'com1_']];
                // The same name but for letter case or its case fold (final and
                // other sigma, long and short s): one folder each, numbered.
                const alike = [['disk.d88', 'disk.D88', 'Disk.d88'], ['ς.d88', 'σ.d88'],
                    ['ſ.d88', 's.d88']];
                const same = alike.flat();
                const chosen = imageFiles([...awkward.map(([name]) => name), ...same]
                    .map((name) => ({ name, bytes: sample.bytes })));
                await page.setFiles('#images', chosen.paths);
                await finishedResults(page, awkward.length + same.length);
                const base64 = sample.bytes.toString('base64');
                // The one-image zip of a name of dots has a name of its own.
                const dots = await readResult(page, awkward.findIndex(([name]) => name === '...d88'));
                assert.equal(dots.links.at(-1).name, '__.zip');
                // A folder and a file of one name: a file PROG in top/x, and a
                // folder top/x/PROG; then the same the other way round.
                await dropFolder(page, { name: 'top', children: [
                    { name: 'x', children: [{ name: 'PROG.d88', base64 }] },
                    { name: 'x.d88', base64 }] });
                await finishedResults(page, awkward.length + same.length + 2);
                await dropFolder(page, { name: 'w', children: [{ name: 'x.d88', base64 }] });
                await finishedResults(page, awkward.length + same.length + 3);
                await dropFolder(page, { name: 'w', children: [
                    { name: 'x', children: [{ name: 'PROG.d88', base64 }] }] });
                await finishedResults(page, awkward.length + same.length + 4);
                // Names longer than a file system takes (600 bytes of UTF-8, as
                // NTFS holds them), and two that are one once shortened.
                const long = `${'ロ'.repeat(200)} Disk 1`;
                await dropFolder(page, { name: 'long', children: [{ name: `${long}.d88`, base64 },
                    { name: `${long}.D88`, base64 }] });
                await finishedResults(page, awkward.length + same.length + 6);

                const shown = await page.evaluate(() => Array.from(
                    document.querySelectorAll('#results .name'), (name) => name.textContent));
                const numbered = (names) => names.map((name, i) => (i === 0 ? stem(name)
                    : `${stem(name)} (${i + 1})`));
                const want = [...awkward.map(([, folder]) => folder),
                    ...alike.flatMap((group) => numbered(shown.filter((name) =>
                        group.includes(name)))),
                    'top/x/PROG', 'top/x (2)', 'w/x', 'w/x/PROG (2)',
                    `long/${fitName(long)}`, `long/${fitName(long, ' (2)')}`];
                const native = natives.get(sample.name);
                await checkDownloadAll(page, want.map((folder) => ({ folder, native })));

                // Whatever the names, every member unpacks as itself.
                const [download] = await page.evaluate(() => window.downloads);
                const members = Object.keys(unzipSync(await blobBytes(page, download.href)));
                const keys = new Set();
                const fold = (name) => name.normalize('NFC').toUpperCase().toLowerCase();
                for (const member of members) {
                    for (const segment of member.split('/')) {
                        assert.ok(!['', '.', '..'].includes(segment), member);
                        assert.ok(Buffer.byteLength(segment) <= 255 && segment.length <= 255,
                            `${member}: a name too long`);
                        assert.doesNotMatch(segment, /[<>:"|?*\\\u0000-\u001f]|[. ]$/u, member);
                        const base = segment.split('.')[0].trimEnd().toUpperCase();
                        assert.ok(!reservedNames.some((device) => device.toUpperCase() === base),
                            `${member}: a device's name`);
                    }
                    assert.ok(!keys.has(fold(member)), `${member} twice`);
                    keys.add(fold(member));
                }
                for (const member of members) {
                    assert.ok(!members.some((other) => fold(other)
                        .startsWith(`${fold(member)}/`)), `${member}: a file and a folder`);
                }
                // A name shortened keeps its ending and its number.
                assert.ok(want.at(-2).endsWith(' Disk 1') && want.at(-1).endsWith(' Disk 1 (2)'));

                if (await page.evaluate(() => 'showDirectoryPicker' in window)) {
                    // The same folders saved; one that cannot be written (a file
                    // stands where its folder goes) is named, and the rest are saved.
                    const saved = await page.evaluate(async (savedPatterns) => {
                        const root = await navigator.storage.getDirectory();
                        await (await root.getFileHandle('CON_', { create: true })).createWritable()
                            .then((writable) => writable.close());
                        window.showDirectoryPicker = () => Promise.resolve(root);
                        document.getElementById('save-all').click();
                        await new Promise((resolve) => {
                            const status = document.getElementById('announce');
                            new MutationObserver(() => (savedPatterns.some((pattern) =>
                                new RegExp(pattern, 'u').test(status.textContent))
                                ? resolve() : null)).observe(status, { childList: true });
                        });
                        const files = [];
                        const walk = async (dir, prefix) => {
                            for await (const [name, handle] of dir.entries()) {
                                if (handle.kind === 'directory') {
                                    await walk(handle, `${prefix}${name}/`);
                                } else {
                                    files.push(`${prefix}${name}`);
                                }
                            }
                        };
                        await walk(root, '');
                        return { files, status: document.getElementById('announce').textContent };
                    }, messagePattern('en', 'statusSaved', { whole: false }));
                    assert.deepEqual(saved.files.sort(), ['CON_', ...members.filter((member) =>
                        !member.startsWith('CON_/'))].sort());
                    // Saved all but one, into the folder of no name; one not saved, named.
                    assertFacts(saved.status, 'en', { names: ['CON.d88'],
                        numbers: [want.length - 1, 1] }, 'the status');
                    assert.ok(saved.status.includes(catalogue('en').markError), saved.status);
                }
                chosen.remove();
                await page.close();
            });

        test('a dropped folder runs every image it can read and names each entry it cannot',
            LONG, async () => {
                const page = await openPage(browser, server.url);
                const base64 = sample.bytes.toString('base64');
                await dropFolder(page, { name: 'set', children: [
                    { name: 'a.d88', base64 },
                    { name: 'gone', fails: 'NotFoundError', children: [] },
                    { name: 'link.d88', fails: 'NotFoundError' },
                    // Every extension the picker takes, in a folder too.
                    { name: 'sub', children: [{ name: 'b.d77', base64 }, { name: 'c.88d', base64 }] },
                ] });
                await finishedResults(page, 5);
                const native = natives.get(sample.name);
                const paths = ['set/a.d88', 'set/gone', 'set/link.d88', 'set/sub/b.d77',
                    'set/sub/c.88d'];
                for (const [i, path] of paths.entries()) {
                    if (path.endsWith('gone') || path.endsWith('link.d88')) {
                        checkNotRead(await readResult(page, i), 'en', path, ['reasonNotFound']);
                    } else {
                        await checkResult(page, i, { name: 'sample.d88', path,
                            zip: `${stem(path.split('/').at(-1))}.zip` }, native, 'en');
                    }
                }
                checkSummary('en', await page.evaluate(() => window.announced.at(-1)), 5, [3, 2]);

                // A folder with no image in it is said so.
                await dropFolder(page, { name: 'notes', children: [{ name: 'a.txt', base64 }] });
                await page.waitFor((patterns) => patterns.some((pattern) => new RegExp(pattern, 'u')
                    .test(document.getElementById('announce').textContent)),
                messagePattern('en', 'statusNoImage'));
                assertFacts(await page.evaluate(() => document.getElementById('announce')
                    .textContent), 'en', { names: ['notes', '.d88', '.d77', '.88d'], numbers: [] },
                'the status');
                assert.deepEqual(page.problems, []);
                await page.close();
            });

        test('Download all says when the zip fails, and Clear drops a zip being made', LONG,
            async () => {
                const page = await openPage(browser, server.url, { hooks: { zipFails: true } });
                const shown = (id) => page.evaluate((which) => document.getElementById(which)
                    .checkVisibility(), id);
                // What is shown, not the attribute: a button's style once
                // overrode hidden.
                await page.setFiles('#images', [pathOf('readme.txt')]);
                await finishedResults(page, 1);
                assert.equal(await shown('download-all'), false, 'nothing to download yet');
                assert.equal(await shown('save-all'), false);
                await page.setFiles('#images', [pathOf(sample.name)]);
                await finishedResults(page, 2);
                assert.equal(await shown('download-all'), true);
                assert.equal(await shown('save-all'),
                    await page.evaluate(() => 'showDirectoryPicker' in window),
                    'Save all is shown exactly where it can work');
                await page.click('#download-all');
                await page.waitFor((patterns) => patterns.some((pattern) => new RegExp(pattern, 'u')
                    .test(document.getElementById('announce').textContent)),
                messagePattern('en', 'statusZipFailed'));
                assert.deepEqual(readMessage('en', 'statusZipFailed', await page.evaluate(() =>
                    document.getElementById('announce').textContent)),
                { reason: catalogue('en').reasonOther });
                assert.deepEqual(await page.evaluate(() => window.downloads), []);
                await page.close();

                const again = await openPage(browser, server.url, { hooks: { holdZip: true } });
                await again.setFiles('#images', [pathOf(sample.name)]);
                await finishedResults(again, 1);
                await again.click('#download-all');
                await again.waitFor(() => window.held.length === 1);
                const before = await again.evaluate(() => window.terminated);
                await again.click('#clear');
                // The zip's worker is ended at once; let it have its message now.
                assert.equal(await again.evaluate(() => window.terminated), before + 1);
                await again.evaluate(() => window.held[0]());
                await again.setFiles('#images', [pathOf('readme.txt')]);
                await finishedResults(again, 1);
                const seen = await again.evaluate(() => ({ downloads: window.downloads,
                    announced: window.announced }));
                assert.deepEqual(seen.downloads, []);
                assert.ok(!seen.announced.some((text) => readMessage('en', 'statusZipped', text)),
                    seen.announced.join(' | '));
                await again.close();
            });

        test('ja: a file removed after it was chosen says so, with its name, in Japanese',
            LONG, () => removedMidRun(browser, server.url));
        test('ja: so does one whose worker read another image before it', LONG,
            () => removedMidRun(browser, server.url, { afterOne: true }));

        for (const lang of languages) {
            test(`${lang}: a partial cut names the files short or not cut, counted apart`, LONG,
                async () => {
                    const page = await openPage(browser, server.url, { lang });
                    // The sample cut off in the middle of MUS03's track.
                    const bytes = sample.bytes.subarray(0, 288_000);
                    const native = runNative('missing tracks.d88', bytes);
                    const sizes = new Map(product.map(({ name, size }) => [name, size]));
                    const short = native.files.filter((file) => file.bytes.length
                        < sizes.get(file.name));
                    const notCut = product.filter(({ name }) => !native.files.some((file) =>
                        file.name === name)).map(({ name }) => name);
                    assert.deepEqual(short.map((file) => file.name), ['MUS03'],
                        'the reference cuts one file short');
                    assert.ok(notCut.length > 0, 'and leaves some out');
                    const image = imageFiles([{ name: 'missing tracks.d88', bytes }]);
                    await page.setFiles('#images', [pathOf(sample.name), image.paths[0]]);
                    await finishedResults(page, 2);
                    const seen = await readResult(page, 1);
                    assert.equal(seen.mark, 'partial');
                    // The short file is cut but not whole.
                    const whole = native.files.length - short.length;
                    assertFacts(seen.outcome, lang, { numbers: [whole, product.length] },
                        'the outcome');
                    const words = catalogue(lang);
                    assert.ok(seen.sentence.startsWith(`${words.markPartial} `), seen.sentence);
                    // How many of how many, the short file's bytes of its size.
                    assertFacts(seen.sentence, lang, { names: [...short.map((file) => file.name),
                        ...notCut], numbers: [whole, product.length,
                        ...short.flatMap((file) => [file.bytes.length, sizes.get(file.name)])] },
                    'the sentence');
                    assert.equal(seen.log, shiftJis.decode(native.combined));
                    for (const want of native.files) {
                        const link = seen.links.find(({ name }) => name === want.name);
                        assertSameBytes(await blobBytes(page, link.href), want.bytes, want.name);
                    }
                    checkSummary(lang, await page.evaluate(() => window.announced.at(-1)), 2,
                        [1, 1]);
                    image.remove();
                    await page.close();
                });
        }

        test('two images of one name from two folders show the folder each goes into', LONG,
            async () => {
                const page = await openPage(browser, server.url);
                const one = imageFiles([{ name: 'disk.d88', bytes: sample.bytes }]);
                const two = imageFiles([{ name: 'disk.d88', bytes: sample.bytes }]);
                await page.setFiles('#images', one.paths);
                await finishedResults(page, 1);
                const folders = () => page.evaluate(() => Array.from(
                    document.querySelectorAll('#results summary'), (summary) => {
                        const folder = summary.querySelector('.folder');
                        return folder.checkVisibility() ? folder.textContent : '';
                    }));
                assert.deepEqual(await folders(), [''], 'one image of its name: no folder');
                await page.setFiles('#images', two.paths);
                await finishedResults(page, 2);
                assert.deepEqual((await folders()).map((text) => readMessage('en', 'inFolder', text)),
                    [{ folder: 'disk' }, { folder: 'disk (2)' }]);
                await checkDownloadAll(page, ['disk', 'disk (2)'].map((folder) => ({ folder,
                    native: natives.get(sample.name) })));
                await page.click('#result-1-button');
                assert.deepEqual(await folders(), [''], 'one left: its name alone says it');
                one.remove();
                two.remove();
                await page.close();
            });

        test('a letter byte that shows nothing is shown by its code', LONG, async () => {
            const page = await openPage(browser, server.url);
            const signature = Buffer.from(':borquinPC-88SR', 'latin1');
            // The letters of disks A and B replaced: a line feed and a carriage
            // return, then a Shift_JIS lead byte and a byte no character.
            const lettered = (a, b) => {
                const bytes = Buffer.from(sample.bytes);
                const first = bytes.indexOf(signature);
                bytes[first - 1] = a;
                bytes[bytes.indexOf(signature, first + 1) - 1] = b;
                return bytes;
            };
            const images = [{ name: 'letters.d88', bytes: lettered(0x0a, 0x0d) },
                { name: 'bytes.d88', bytes: lettered(0x81, 0xff) }];
            const letters = imageFiles(images);
            await page.setFiles('#images', letters.paths);
            await finishedResults(page, 2);
            for (const [i, shown] of [['0x0A', '0x0D'], ['0x81', '0xFF']].entries()) {
                const seen = await readResult(page, i);
                assert.equal(seen.log, shiftJis.decode(runNative(images[i].name, images[i].bytes)
                    .combined));
                // Each letter by its code, once; the sentence says the same.
                for (const text of [seen.found, seen.sentence]) {
                    assert.deepEqual(tokens(text).filter((token) => /^0x/u.test(token)), shown,
                        text);
                }
                assertFacts(seen.found, 'en', { names: shown, numbers: [] }, 'what was found');
                assert.equal(seen.mark, 'nothing');
            }
            checkSummary('en', await page.evaluate(() => window.announced.at(-1)), 2, [2]);
            letters.remove();
            await page.close();
        });

        test('the folder chooser takes every .d88 in the folder and its subfolders', LONG,
            async (t) => {
                if (engine !== 'chromium') {
                    t.skip(`${engine}'s driver cannot hand a folder to a file input`);
                    return;
                }
                const top = mkdtempSync(join(tmpdir(), 'd88cut-web-'));
                const folder = join(top, 'フォルダー');
                mkdirSync(join(folder, 'sub', 'deeper'), { recursive: true });
                writeFileSync(join(folder, 'a.d88'), sample.bytes);
                writeFileSync(join(folder, 'sub', 'deeper', 'b.d88'), sample.bytes);
                writeFileSync(join(folder, 'sub', 'notes.txt'), 'not an image\n');
                const page = await openPage(browser, server.url);
                try {
                    await page.setFiles('#folder', [folder]);
                    await finishedResults(page, 2);
                    const paths = ['フォルダー/a.d88', 'フォルダー/sub/deeper/b.d88'];
                    for (const [i, path] of paths.entries()) {
                        await checkResult(page, i, { name: 'sample.d88', path,
                            zip: `${stem(path.split('/').at(-1))}.zip` },
                        natives.get(sample.name), 'en');
                    }
                    await checkDownloadAll(page, paths.map((path) => ({ folder: stem(path),
                        native: natives.get(sample.name) })));
                } finally {
                    rmSync(top, { recursive: true, force: true });
                    await page.close();
                }
            });

        test('a folder button only where a folder can be picked; a drop of nothing says so',
            LONG, async () => {
                const page = await openPage(browser, server.url);
                const seen = await page.evaluate(() => ({
                    button: !document.getElementById('folder-label').hidden,
                    byDrop: document.getElementById('folder-by-drop').hidden ? ''
                        : document.getElementById('folder-by-drop').textContent }));
                // WebKitGTK picks no folders: its folder button opened a file chooser.
                assert.equal(seen.button, engine !== 'webkit', engine);
                assert.equal(seen.byDrop, seen.button ? '' : catalogue('en').folderByDrop);
                await page.setFiles('#images', [pathOf(sample.name)]);
                await finishedResults(page, 1);
                await page.evaluate(() => {
                    const event = new Event('drop', { bubbles: true, cancelable: true });
                    Object.defineProperty(event, 'dataTransfer', { value: { items: [],
                        files: [] } });
                    document.querySelector('h1').dispatchEvent(event);
                });
                await page.waitFor(() => window.announced.length > 0 && window.announced.at(-1)
                    === JSON.parse(document.getElementById('messages').textContent).en
                        .statusNothingDropped);
                await page.close();
            });

        test('a folder handed to the image chooser is said to be a folder', LONG, async (t) => {
            if (engine === 'firefox') {
                t.skip('firefox\'s driver refuses a folder for a file input');
                return;
            }
            const top = mkdtempSync(join(tmpdir(), 'd88cut-web-'));
            mkdirSync(join(top, 'games'));
            writeFileSync(join(top, 'games', 'a.d88'), sample.bytes);
            const page = await openPage(browser, server.url, { lang: 'ja' });
            try {
                await page.setFiles('#images', [join(top, 'games')]);
                await finishedResults(page, 1);
                const seen = await readResult(page, 0);
                assert.ok(seen.sentence.endsWith(catalogue('ja').sentenceFolder), seen.sentence);
                assert.deepEqual(seen.links, []);
            } finally {
                rmSync(top, { recursive: true, force: true });
                await page.close();
            }
        });

        test('pasted images are cut like chosen ones', LONG, async () => {
            const page = await openPage(browser, server.url);
            await page.evaluate((base64) => {
                const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
                const transfer = new DataTransfer();
                transfer.items.add(new File([bytes], 'pasted.d88'));
                const event = new Event('paste', { bubbles: true, cancelable: true });
                Object.defineProperty(event, 'clipboardData', { value: transfer });
                document.body.dispatchEvent(event);
            }, sample.bytes.toString('base64'));
            await finishedResults(page, 1);
            await checkResult(page, 0, { name: 'sample.d88', path: 'pasted.d88',
                zip: 'pasted.zip' }, natives.get(sample.name), 'en');
            await page.close();
        });

        test('a drag starts a worker per file it holds; the pointer on the drop zone, all',
            LONG, async () => {
                const page = await openPage(browser, server.url);
                const cores = await page.evaluate(() => navigator.hardwareConcurrency || 2);
                const dragged = Math.min(2, cores);
                await page.evaluate(() => {
                    const event = new Event('dragenter', { bubbles: true });
                    Object.defineProperty(event, 'dataTransfer', { value: { items: [
                        { kind: 'file' }, { kind: 'string' }, { kind: 'file' }] } });
                    document.querySelector('h1').dispatchEvent(event);
                });
                await page.waitFor((n) => window.instancesMade === n, dragged);
                assert.equal(await page.evaluate(() => window.workersMade), dragged);
                await page.hover('#drop');
                await page.waitFor((n) => window.instancesMade === n, cores);
                assert.equal(await page.evaluate(() => window.workersMade), cores);
                await page.close();
            });

        test('an image after the workers waited a while gives what the command line gives',
            LONG, async () => {
                const page = await openPage(browser, server.url);
                await page.setFiles('#images', [pathOf(sample.name)]);
                await finishedResults(page, 1);
                // Past the time a waiting worker keeps the memory a run wrote: the
                // next image runs on the memory and instance made after that. One
                // instance as the worker started, one after the run, one on the
                // new memory; waited for, not timed, as a busy machine is late.
                await page.waitFor(() => window.instancesMade === 3);
                await page.setFiles('#images', [pathOf(sample.name)]);
                await finishedResults(page, 2);
                assert.equal(await page.evaluate(() => window.workersMade), 1,
                    'one worker served both');
                await checkResult(page, 1, sample, natives.get(sample.name), 'en');
                const runs = await page.evaluate(() => window.toolRuns);
                assert.deepEqual(runs.map((run) => [run.workDir, run.status]),
                    [[['.', '..'], 0], [['.', '..'], 0]]);
                await page.close();
            });

        test('the progress of a run follows its disks, after its files are cut too', LONG,
            async () => {
                // 63 disks: 21 copies of the sample, each with a disk A that is cut again.
                const many = imageFiles([{ name: 'many disks.d88',
                    bytes: Buffer.concat(Array.from({ length: 21 }, () => sample.bytes)) }]);
                const page = await openPage(browser, server.url, { hooks: { slowDisks: 40 } });
                try {
                    await page.evaluate(() => {
                        window.outcomes = [];
                        new MutationObserver(() => {
                            const outcome = document.querySelector('#results .outcome');
                            if (outcome && outcome.textContent !== window.outcomes.at(-1)) {
                                window.outcomes.push(outcome.textContent);
                            }
                        }).observe(document.getElementById('results'),
                            { subtree: true, childList: true, characterData: true });
                    });
                    await page.setFiles('#images', many.paths);
                    await finishedResults(page, 1);
                    const outcomes = await page.evaluate(() => window.outcomes);
                    // Each outcome as its facts: the disk reached, of how many,
                    // and the files cut, of how many.
                    const progress = outcomes.map((text) => {
                        const both = readMessage('en', 'progressBoth', text);
                        const disk = readMessage('en', 'readingDisk', both?.disks ?? text);
                        const files = readMessage('en', 'cutting', both?.files ?? text);
                        return { disk: disk && [Number(disk.disk), Number(disk.total)],
                            files: files && [Number(files.count), Number(files.total)] };
                    });
                    const disks = progress.filter(({ disk }) => disk);
                    assert.ok(disks.length >= 5, `the disks are counted: ${outcomes.join(' | ')}`);
                    assert.ok(disks.every(({ disk }) => disk[1] === 63), outcomes.join(' | '));
                    const reached = disks.map(({ disk }) => disk[0]);
                    assert.deepEqual(reached, [...reached].sort((a, b) => a - b), 'in order');
                    assert.ok(reached[0] >= 1 && reached.at(-1) <= 63, 'no 0th disk, none past '
                        + `the last: ${outcomes.join(' | ')}`);
                    assert.ok(disks.some(({ disk, files }) => disk[0] > 10 && files
                        && files[0] === product.length && files[1] === product.length),
                    `disks go on after all the files are cut: ${outcomes.join(' | ')}`);
                    assertFacts(outcomes.at(-1), 'en', { numbers: [product.length] },
                        'the outcome');
                    assert.deepEqual(page.problems, []);
                } finally {
                    many.remove();
                    await page.close();
                }
            });

        test('a run that fails says so as an error, with its messages and exit status', LONG,
            async () => {
                const page = await openPage(browser, server.url, { hooks: { readOnly: true } });
                await page.setFiles('#images', [pathOf(sample.name)]);
                await finishedResults(page, 1);
                const seen = await readResult(page, 0);
                const failed = (line, i) =>
                    `${line}\ncannot write ${product[i].name}: Permission denied\n`;
                assert.equal(seen.log, toolMessage('recognised', 'A')
                    + cuttingLines.map(failed).join('') + toolMessage('recognised', 'B'));
                assert.equal(seen.mark, 'error');
                const words = catalogue('en');
                assert.ok(seen.sentence.startsWith(`${words.markError} `), seen.sentence);
                // Why, and the exit status.
                assertFacts(seen.sentence, 'en', { names: [words.sentenceDiskAFailed],
                    numbers: [1] }, 'the sentence');
                assert.deepEqual(seen.links, []);
                checkSummary('en', await page.evaluate(() => window.announced.at(-1)), 1, [1]);
                await page.close();
            });

        test('a run whose read fails keeps its files, in both zips, marked incomplete', LONG,
            async () => {
                // Disk A whole, then every read of the disks after it fails.
                const page = await openPage(browser, server.url,
                    { hooks: { failReadsFrom: sample.bytes.readUInt32LE(0x1c) } });
                await page.setFiles('#images', [pathOf(sample.name)]);
                await finishedResults(page, 1);
                const seen = await readResult(page, 0);
                assert.equal(seen.mark, 'error');
                const { native } = collection[0];
                assert.ok(native.files.length > 0);
                const folder = `${stem(sample.name)} (incomplete)`;
                const zip = seen.links.at(-1);
                assert.equal(zip.name, `${folder}.zip`);
                const members = unzipSync(await blobBytes(page, zip.href));
                assert.deepEqual(Object.keys(members).sort(),
                    native.files.map((file) => file.name).sort());
                for (const want of native.files) {
                    assertSameBytes(Buffer.from(members[want.name]), want.bytes, want.name);
                }
                await checkDownloadAll(page, [{ folder, native }]);
                await page.close();
            });

        test('Cancel and Remove by keyboard keep the focus on a sensible element', LONG,
            async () => {
                const page = await openPage(browser, server.url,
                    { hooks: { spinOn: 'busy.d88', lateOn: 'late.d88' } });
                const extra = imageFiles([{ name: 'busy.d88', bytes: sample.bytes },
                    { name: 'late.d88', bytes: sample.bytes }]);
                await page.setFiles('#images', [extra.paths[0], pathOf(sample.name)]);
                // The log of a result is drawn once it is opened, as its lines come.
                await page.waitFor(() => document.querySelector('#results details'));
                await page.evaluate(() => {
                    document.querySelector('#results details').open = true;
                });
                await page.waitFor(() => document.querySelector('#results pre').textContent
                    .includes('Disk B'));
                assert.equal((await readResult(page, 0)).busyHistory.at(-1), 'true');
                // From the result's line, Tab reaches its Cancel.
                await page.evaluate(() => document.querySelector('#results summary').focus());
                await page.pressTab();
                const focused = () => page.evaluate(() => ({ id: document.activeElement.id,
                    text: document.activeElement.textContent }));
                const { cancel: Cancel, remove: Remove } = catalogue('en');
                assert.deepEqual(await focused(), { id: 'result-1-button', text: Cancel });
                await page.pressKey('Enter');
                await page.waitFor(() => document.querySelector('#results > li')
                    .getAttribute('aria-busy') === 'false');
                // Focus goes to the cancelled result's line: a second Enter, as a
                // key's repeat gives, folds it and removes nothing.
                const onLine = () => page.evaluate(() => ({
                    tag: document.activeElement.tagName.toLowerCase(),
                    result: document.activeElement.closest('li')?.id }));
                assert.deepEqual(await onLine(), { tag: 'summary', result: 'result-1' });
                await page.pressKey('Enter');
                assert.deepEqual(await onLine(), { tag: 'summary', result: 'result-1' });
                assert.equal(await page.evaluate(() => document.querySelectorAll('#results > li')
                    .length), 2, 'the second Enter removed nothing');
                await page.evaluate(() => document.getElementById('result-1-button').focus());
                const cancelled = await readResult(page, 0);
                assert.equal(cancelled.outcome, catalogue('en').outcomeCancelled);
                assert.equal(cancelled.sentence, catalogue('en').sentenceCancelled);
                await finishedResults(page, 2);
                await page.pressKey('Enter');
                assert.deepEqual(await focused(), { id: 'result-2-button', text: Remove },
                    'removed, focus goes to the next result');
                assert.equal(await page.evaluate(() => document.querySelectorAll('#results > li')
                    .length), 1);

                // A run that ends while its Cancel has focus leaves it on Remove.
                await page.setFiles('#images', [extra.paths[1]]);
                await page.evaluate(() => document.getElementById('result-3-button').focus());
                await finishedResults(page, 2);
                assert.deepEqual(await focused(), { id: 'result-3-button', text: Remove });
                await readResult(page, 1);
                await page.evaluate(() => document.getElementById('result-3-button').focus());
                const urls = await page.evaluate(() => Array.from(
                    document.querySelectorAll('#result-3 a[download]'), (link) => link.href));
                await page.pressKey('Space');
                assert.deepEqual(await focused(), { id: 'result-2-button', text: Remove },
                    'the last removed, focus goes to the one before');
                assert.deepEqual((await page.evaluate(() => window.revoked)).slice(-urls.length),
                    urls, 'its downloads are released');
                await page.pressKey('Enter');
                assert.equal((await focused()).id, 'images', 'none left, focus goes to the picker');
                extra.remove();
                await page.close();
            });

        test('Clear results empties the list and releases every download', LONG, async () => {
            const page = await openPage(browser, server.url);
            await page.setFiles('#images', [pathOf(sample.name), pathOf('two sets.d88')]);
            await finishedResults(page, 2);
            await readResult(page, 0);
            await readResult(page, 1);
            const links = await page.evaluate(() =>
                Array.from(document.querySelectorAll('a[download]'), (link) => link.href));
            // Each file of both images, and the zip of each.
            assert.equal(links.length, 2 * (product.length + 1));
            await page.click('#clear');
            const seen = await page.evaluate(() => ({
                results: document.getElementById('results').children.length,
                revoked: window.revoked, focus: document.activeElement.id,
                listShown: !document.getElementById('collection').hidden,
                status: document.getElementById('announce').textContent }));
            assert.deepEqual(seen, { results: 0, revoked: links, focus: 'images',
                listShown: false, status: catalogue('en').statusCleared });
            await page.close();
        });

        test('Save all into a folder writes the folders where the browser can', LONG,
            async () => {
                const page = await openPage(browser, server.url);
                await page.setFiles('#images', [pathOf(sample.name), pathOf('PROG')]);
                await finishedResults(page, 2);
                const can = await page.evaluate(() => 'showDirectoryPicker' in window);
                const shown = await page.evaluate(() => !document.getElementById('save-all')
                    .hidden);
                assert.equal(shown, can, 'the button is there exactly where it can work');
                if (!can) {
                    await page.close();
                    return;
                }
                // The origin-private file system's folder has the interface a
                // picked folder has.
                await page.evaluate(() => {
                    window.showDirectoryPicker = () => navigator.storage.getDirectory();
                });
                await page.click('#save-all');
                await page.waitFor((patterns) => patterns.some((pattern) => new RegExp(pattern, 'u')
                    .test(document.getElementById('announce').textContent)),
                messagePattern('en', 'statusSaved'));
                const saved = await page.evaluate(async () => {
                    const root = await navigator.storage.getDirectory();
                    const files = {};
                    for (const folder of ['sample', 'PROG']) {
                        const dir = await root.getDirectoryHandle(folder);
                        for await (const [name, handle] of dir.entries()) {
                            const bytes = new Uint8Array(await (await handle.getFile())
                                .arrayBuffer());
                            files[`${folder}/${name}`] = btoa(String.fromCharCode(...bytes));
                        }
                    }
                    return files;
                });
                const native = natives.get(sample.name);
                assert.deepEqual(Object.keys(saved).sort(), ['PROG', 'sample'].flatMap((folder) =>
                    native.files.map((file) => `${folder}/${file.name}`)).sort());
                for (const [path, base64] of Object.entries(saved)) {
                    const want = native.files.find((file) => file.name === path.split('/')[1]);
                    assertSameBytes(Buffer.from(base64, 'base64'), want.bytes, path);
                }
                assert.deepEqual(readMessage('en', 'statusSaved', await page.evaluate(() =>
                    document.getElementById('announce').textContent)), { count: '2', folder: '' });
                await page.close();
            });

        test('a manifest and a service worker: installable, and it works offline', LONG,
            async (t) => {
                const page = await openPage(browser, server.url);
                const manifest = await page.evaluate(() =>
                    document.querySelector('link[rel="manifest"]')?.getAttribute('href'));
                assert.equal(manifest, 'manifest.webmanifest');
                const hasWorker = await page.evaluate(() => 'serviceWorker' in navigator
                    && window.isSecureContext);
                if (!hasWorker) {
                    t.skip(`${engine} offers no service worker here`);
                    await page.close();
                    return;
                }
                await page.waitFor(() => navigator.serviceWorker.controller !== null);
                server.stop();
                try {
                    await page.goto(server.url);
                    await page.evaluate(hookPage, {});
                    await page.setFiles('#images', [pathOf(sample.name)]);
                    await finishedResults(page, 1);
                    await checkResult(page, 0, sample, natives.get(sample.name), 'en');
                } finally {
                    server.resume();
                    await page.close();
                }
            });

        test('an opened result shows its disk: the facts, a named map and its table, each '
            + 'missing sector marked and said', LONG, async () => {
            const page = await openPage(browser, server.url,
                { width: 320, height: 700, isMobile: true });
            const stopping = imageFiles([{ name: 'stops.d88', bytes: stoppingImage() }]);
            try {
                await page.setFiles('#images', stopping.paths);
                await finishedResults(page, 1);
                await page.click('#result-1 summary');
                // Its map is drawn when the disk comes near.
                await page.waitFor(() => document.querySelector('#result-1 .disk') !== null);
                await page.evaluate(() => document.querySelector('#result-1 .disk')
                    .scrollIntoView());
                await page.waitFor(() => document.querySelector('#result-1 svg.map') !== null);
                const seen = await page.evaluate(() => {
                    const disk = document.querySelector('#result-1 .disk');
                    const map = disk.querySelector('svg.map');
                    const hatch = (path) => document.querySelector(
                        path.getAttribute('fill')?.replace(/^url\((#[^)]+)\)$/u, '$1') || 'none');
                    // Each mark is a square of a path, its place in the grid the rank
                    // of its corner among all the marks' corners.
                    const corners = (path) => Array.from(path.getAttribute('d')
                        .matchAll(/M(\d+) (\d+)/gu), ([, x, y]) => [Number(x), Number(y)]);
                    const all = Array.from(map.querySelectorAll('path.mark'), corners).flat();
                    const rank = (values) => [...new Set(values)].sort((a, b) => a - b);
                    const xs = rank(all.map(([x]) => x));
                    const ys = rank(all.map(([, y]) => y));
                    const missing = Array.from(map.querySelectorAll('path.missing'));
                    return {
                        heading: disk.querySelector('h4').textContent,
                        facts: Array.from(disk.querySelectorAll('.disk-facts div'),
                            (pair) => [pair.children[0].textContent, pair.children[1].textContent]),
                        stops: Array.from(disk.querySelectorAll('.disk-stops li'),
                            (item) => item.textContent),
                        role: map.getAttribute('role'),
                        label: map.getAttribute('aria-label'),
                        describedBy: document.getElementById(map.getAttribute('aria-describedby'))
                            ?.className,
                        tabStops: disk.querySelectorAll('[tabindex]').length,
                        missing: missing.flatMap(corners)
                            .map(([x, y]) => `${ys.indexOf(y)},${xs.indexOf(x)}`).sort(),
                        hatched: missing.length > 0
                            && missing.every((path) => hatch(path)?.tagName === 'pattern'),
                        width: document.documentElement.scrollWidth,
                        screen: document.documentElement.clientWidth,
                    };
                });
                const words = catalogue('en');
                assert.equal(seen.heading, words.diskHeading.replace('{index}', '1'));
                assert.deepEqual(Object.fromEntries(seen.facts), {
                    [words.diskName]: 'STOPS', [words.diskMedia]: '2DD',
                    [words.diskWriteProtected]: words.yes, [words.diskSize]: '322,308 bytes',
                    [words.diskTracks]: '74 tracks',
                    [words.diskSignature]: words.signatureLetter.replace('{letter}', 'A') });
                assert.deepEqual(seen.stops.map((text) => readMessage('en', 'stopMissing', text)
                    ?? readMessage('en', 'stopDamaged', text)
                    ?? readMessage('en', 'stopNoTrack', text)
                    ?? readMessage('en', 'stopRenumbered', text)), [
                    { name: 'PROG', track: '3', sector: '1' },
                    { name: 'MUS02', track: '64', sector: '12', size: '100' },
                    { name: 'MUS05', track: '67', sector: '13' },
                    { name: 'MUS08', track: '71', sector: '3', id: 'C 80 H 1 R 3 N 1' }]);
                assert.equal(seen.stops[2], 'MUS05: track 67, sector 13 is missing');
                assert.equal(seen.role, 'img');
                assert.deepEqual(readMessage('en', 'mapLabel', seen.label),
                    { index: '1', tracks: '74', count: '18' });
                assert.equal(seen.describedBy, 'disk-mark');
                assert.equal(seen.tabStops, 1, 'the map is one tab stop');
                // Track 3 is drawn as PROG's 16 missing sectors, track 67's R13 in its
                // place between R12 and R14, track 71's R3 after R2, before the one renumbered.
                assert.deepEqual(seen.missing, [...Array.from({ length: 16 }, (_, x) => `3,${x}`),
                    '67,12', '71,2'].sort());
                assert.ok(seen.hatched, 'every missing sector is hatched');
                assert.ok(seen.width <= seen.screen, `page ${seen.width}px, screen ${seen.screen}px`);

                // The keys walk the marks; each says its track, ID and file.
                await page.evaluate(() => document.querySelector('#result-1 svg.map').focus());
                const said = () => page.evaluate(() =>
                    document.querySelector('#result-1 .disk-mark').textContent);
                assert.deepEqual(readMessage('en', 'markOther', await said()),
                    { track: '0', id: 'C 0 H 0 R 1 N 1' });
                for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown']) {
                    await page.pressKey(key);
                }
                assert.deepEqual(readMessage('en', 'markMissing', await said()),
                    { track: '3', id: 'C 1 H 1 R 1 N 1', name: 'PROG' });
                await page.pressKey('ArrowDown');
                await page.pressKey('End');
                assert.deepEqual(readMessage('en', 'markSector', await said()),
                    { track: '4', id: 'C 2 H 0 R 16 N 1', name: 'PROG' });

                // The table holds a row per track, track 67's saying what is missing.
                await page.click('#result-1 .disk-tracks summary');
                await page.waitFor(() => document.querySelector('#result-1 .disk-tracks tbody'));
                const rows = await page.evaluate(() => Array.from(
                    document.querySelectorAll('#result-1 .disk-tracks tbody tr'),
                    (row) => Array.from(row.children, (cell) => cell.textContent)));
                assert.equal(rows.length, 75);
                assert.equal(rows[67][0], '67');
                assert.equal(rows[67][2], 'MUS04 and MUS05');
                assert.equal(rows[67][3], 'R13 (MUS05)');
                assert.equal(rows[3][1], words.trackAbsent);
                assert.deepEqual(await axeViolations(page), [], 'the disk shown');
            } finally {
                stopping.remove();
                await page.close();
            }
        });

        test('a disk far down has its facts and table at once, its map drawn when it comes '
            + 'near, and then the keys walk it', LONG, async () => {
            const page = await openPage(browser, server.url, { width: 1000, height: 600 });
            // Disks A, B and another, twice: disk 4 is the second A, far below the first.
            const twice = imageFiles([{ name: 'two sets.d88',
                bytes: Buffer.concat([sample.bytes, sample.bytes]) }]);
            try {
                await page.setFiles('#images', twice.paths);
                await finishedResults(page, 1);
                await page.click('#result-1 summary');
                await page.waitFor(() => document.querySelectorAll('#result-1 .disk').length === 6);
                const disk = () => page.evaluate(() => {
                    const section = document.querySelectorAll('#result-1 .disk')[3];
                    const svg = section.querySelector('.disk-map svg');
                    return { heading: section.querySelector('h4').textContent,
                        facts: Array.from(section.querySelectorAll('.disk-facts div'),
                            (pair) => [pair.children[0].textContent, pair.children[1].textContent]),
                        svg: { className: svg.getAttribute('class'),
                            hidden: svg.getAttribute('aria-hidden'),
                            size: [svg.getAttribute('width'), svg.getAttribute('height')],
                            marks: svg.querySelectorAll('path').length },
                        tabStops: section.querySelectorAll('[tabindex]').length,
                        drawn: Array.from(document.querySelectorAll('#result-1 .disk'),
                            (each) => each.querySelector('svg.map') !== null) };
                });
                const before = await disk();
                const words = catalogue('en');
                assert.equal(before.heading, words.diskHeading.replace('{index}', '4'));
                assert.equal(Object.fromEntries(before.facts)[words.diskSignature],
                    words.signatureLetter.replace('{letter}', 'A'));
                assert.deepEqual({ ...before.svg, size: undefined }, { className: 'map-room',
                    hidden: 'true', size: undefined, marks: 0 }, 'room for the map, not drawn');
                assert.equal(before.tabStops, 0, 'no tab stop before the map is drawn');
                assert.deepEqual(before.drawn.slice(3), [false, false, false],
                    'the disks far down are not drawn');

                // Its table is there without the map.
                await page.evaluate(() => document.querySelectorAll('#result-1 .disk')[3]
                    .querySelector('.disk-tracks summary').click());
                await page.waitFor(() => document.querySelectorAll('#result-1 .disk')[3]
                    .querySelector('tbody'));
                assert.equal(await page.evaluate(() => document.querySelectorAll(
                    '#result-1 .disk')[3].querySelector('tbody tr:nth-child(2) td:nth-child(3)')
                    .textContent), 'PROG');

                await page.evaluate(() => document.querySelectorAll('#result-1 .disk')[3]
                    .scrollIntoView());
                await page.waitFor(() => document.querySelectorAll('#result-1 .disk')[3]
                    .querySelector('svg.map'));
                const after = await disk();
                assert.equal(after.svg.className, 'map');
                assert.equal(after.svg.hidden, null);
                assert.deepEqual(after.svg.size, before.svg.size, 'the map fills its room');
                assert.ok(after.svg.marks > 0);
                assert.equal(after.tabStops, 1, 'the map is one tab stop');

                // The keys walk the marks; each says its track, ID and file.
                await page.evaluate(() => document.querySelectorAll('#result-1 .disk')[3]
                    .querySelector('svg.map').focus());
                const said = () => page.evaluate(() => document.querySelectorAll(
                    '#result-1 .disk')[3].querySelector('.disk-mark').textContent);
                assert.deepEqual(readMessage('en', 'markOther', await said()),
                    { track: '0', id: 'C 0 H 0 R 1 N 1' });
                await page.pressKey('ArrowDown');
                assert.deepEqual(readMessage('en', 'markSector', await said()),
                    { track: '1', id: 'C 0 H 1 R 1 N 1', name: 'PROG' });
                await page.pressKey('End');
                assert.deepEqual(readMessage('en', 'markSector', await said()),
                    { track: '1', id: 'C 0 H 1 R 16 N 1', name: 'PROG' });
            } finally {
                twice.remove();
                await page.close();
            }
        });

        test('at 320 px a long name scrolls nothing sideways', LONG, async () => {
            const page = await openPage(browser, server.url,
                { width: 320, height: 700, isMobile: true });
            const long = imageFiles([{ name: `${'ロングネーム'.repeat(4)}${'x'.repeat(90)}.d88`,
                bytes: sample.bytes }]);
            await page.setFiles('#images', long.paths);
            await finishedResults(page, 1);
            await page.evaluate(() => {
                document.querySelector('#results details').open = true;
            });
            const widths = await page.evaluate(() => ({
                page: document.documentElement.scrollWidth,
                screen: document.documentElement.clientWidth }));
            assert.ok(widths.page <= widths.screen,
                `page ${widths.page}px, screen ${widths.screen}px`);
            long.remove();
            await page.close();
        });

        for (const lang of languages) {
            test(`${lang}: an opened result's words take the whole width, its marks their words'`
                + ' line', LONG, async () => {
                const page = await openPage(browser, server.url,
                    { lang, width: 320, height: 700, isMobile: true });
                // A partial cut (its ⚠) under one long unbroken name.
                const long = imageFiles([{ name: `${'x'.repeat(120)}.d88`,
                    bytes: sample.bytes.subarray(0, 288_000) }]);
                await page.setFiles('#images', long.paths);
                await finishedResults(page, 1);
                await page.evaluate(() => {
                    document.querySelector('#results details').open = true;
                });
                // The files show once their downloads are made, a few a task.
                await page.waitFor(() => document.querySelector('#results .files') !== null);
                const seen = await page.evaluate(() => {
                    const item = document.querySelector('#results > li');
                    const width = (selector) => item.querySelector(selector)
                        .getBoundingClientRect().width;
                    // The line of the first box of the name, the marker's, and of the
                    // last box of the outcome, the sign's.
                    const lineWidth = (rects, box) => rects.filter((rect) =>
                        Math.abs(rect.top - box.top) < 1).reduce((sum, rect) => sum + rect.width, 0);
                    const name = Array.from(item.querySelector('.name').getClientRects());
                    const outcome = Array.from(item.querySelector('.outcome').getClientRects());
                    return { item: item.getBoundingClientRect().width,
                        parts: { sentence: width('.sentence'), log: width('.log'),
                            files: width('.files') },
                        markerLine: lineWidth(name, name[0]),
                        signLine: lineWidth(outcome, outcome.at(-1)),
                        em: parseFloat(getComputedStyle(item).fontSize) };
                });
                for (const [part, width] of Object.entries(seen.parts)) {
                    assert.ok(width >= seen.item - 1, `${part}: ${width} of ${seen.item} px`);
                }
                // The marker shares its line with the name, and the sign ends
                // a line with the words before it.
                assert.ok(seen.markerLine > 2 * seen.em, JSON.stringify(seen));
                assert.ok(seen.signLine > 2 * seen.em, JSON.stringify(seen));
                long.remove();
                await page.close();
            });
        }
    });

    for (const dark of [false, true]) {
        describe(`${engine}, axe-core, ${dark ? 'dark' : 'light'} mode`, (suite) => {
            let server;
            let browser;
            before(async () => {
                server = await serveSite();
                browser = await launchBrowser(engine, { dark });
            });
            closePagesAfterEachTest(suite, () => browser);
            after(async () => {
                await browser?.close();
                await server?.close();
            });

            for (const lang of languages) {
                test(`${lang}: no WCAG 2.2 A or AA violation before, during and after runs`,
                    LONG, async () => {
                        const page = await openPage(browser, server.url,
                            { lang, hooks: { spinOn: 'busy.d88' } });
                        const busy = imageFiles([{ name: 'busy.d88', bytes: sample.bytes }]);
                        try {
                            const scheme = await page.evaluate(() =>
                                matchMedia('(prefers-color-scheme: dark)').matches);
                            assert.equal(scheme, dark, 'the page sees the colour scheme asked for');
                            assert.deepEqual(await axeViolations(page), [], 'before the runs');
                            await page.setFiles('#images', [busy.paths[0], pathOf(sample.name),
                                pathOf('unrecognised.d88'), pathOf('readme.txt')]);
                            await page.waitFor(() => document.querySelector('#results details'));
                            await page.evaluate(() => {
                                document.querySelector('#results details').open = true;
                            });
                            await page.waitFor(() => document.querySelector('#results pre')
                                .textContent.includes('Disk B'));
                            assert.deepEqual(await axeViolations(page), [], 'during a run');
                            await page.click('#result-1-button');
                            await finishedResults(page, 4);
                            assert.deepEqual(await axeViolations(page), [], 'after the runs');
                            await page.evaluate(() => {
                                document.querySelector('#result-2 details').open = true;
                            });
                            // A map is drawn when its disk comes near: each is
                            // brought into sight in turn.
                            await page.waitFor(() => document
                                .querySelectorAll('#result-2 .disk').length === 3);
                            for (let disk = 0; disk < 3; ++disk) {
                                await page.evaluate((k) => document.querySelectorAll(
                                    '#result-2 .disk')[k].scrollIntoView(), disk);
                                await page.waitFor((k) => document.querySelectorAll(
                                    '#result-2 .disk')[k]?.querySelector('svg.map'), disk);
                            }
                            await page.evaluate(() => document.querySelectorAll(
                                '#result-2 .disk-tracks').forEach((tracks) => {
                                tracks.open = true;
                            }));
                            await page.waitFor(() => document
                                .querySelectorAll('#result-2 table.tracks').length === 3);
                            assert.deepEqual(await axeViolations(page), [], 'its disks shown');
                        } finally {
                            busy.remove();
                            await page.close();
                        }
                    });
            }
        });
    }

    describe(`${engine}, opened from disk as file://`, (suite) => {
        let browser;
        before(async () => {
            browser = await launchBrowser(engine, { lang: 'ja' });
        });
        closePagesAfterEachTest(suite, () => browser);
        after(() => browser?.close());

        test('Japanese when the browser prefers it', LONG, async () => {
            const page = await browser.newPage();
            await page.goto(pathToFileURL(pageFile).href);
            const seen = await page.evaluate(() => ({ lang: document.documentElement.lang,
                preferred: navigator.languages?.[0] ?? navigator.language,
                manifest: document.querySelectorAll('link[rel="manifest"]').length }));
            assert.equal(seen.manifest, 0, 'no manifest nor service worker from file://');
            assert.match(seen.preferred, /^ja\b/, 'the browser prefers what it was told');
            assert.equal(seen.lang, 'ja');
            await page.close();
        });

        test('a walk along far-apart records gives what the command line gives', LONG,
            async () => {
                // Every track walks 750 or more headers 64 KiB apart: the reads that
                // the worker serves from small pieces and reads ahead of.
                const bytes = benchImage('--long-walks');
                const walks = imageFiles([{ name: 'long walks.d88', bytes }]);
                const native = runNative('long walks.d88', bytes);
                const page = await openPage(browser, pathToFileURL(pageFile).href,
                    { lang: 'ja' });
                try {
                    await page.setFiles('#images', walks.paths);
                    await finishedResults(page, 1);
                    await checkResult(page, 0, { name: 'long walks.d88', zip: 'long walks.zip',
                        found: ['A'] }, native, 'ja');
                    assert.equal(await page.evaluate(() => window.sliced),
                        engine === 'webkit' ? 1 : 0, 'the page read the slices where it must');
                    assert.deepEqual(page.problems, []);
                } finally {
                    walks.remove();
                    await page.close();
                }
            });

        // As a file manager drops them: a folder with a subfolder, and a loose
        // file beside it. Chromium's entries fail from file:// (EncodingError);
        // its file-system handles read the folder.
        test('a folder dropped from the file manager gives its images, and the file beside it',
            LONG, async (t) => {
                if (engine !== 'chromium') {
                    t.skip(`${engine}'s driver cannot drop files of this machine`);
                    return;
                }
                const top = mkdtempSync(join(tmpdir(), 'd88cut-web-'));
                mkdirSync(join(top, 'ゲーム', 'sub'), { recursive: true });
                writeFileSync(join(top, 'ゲーム', 'a.d88'), sample.bytes);
                writeFileSync(join(top, 'ゲーム', 'sub', 'b.d77'), sample.bytes);
                writeFileSync(join(top, 'ゲーム', 'notes.txt'), 'not an image\n');
                writeFileSync(join(top, 'loose.d88'), sample.bytes);
                const dropped = [join(top, 'ゲーム'), join(top, 'loose.d88')];
                const native = natives.get(sample.name);
                const url = pathToFileURL(pageFile).href;
                try {
                    const page = await openPage(browser, url, { lang: 'en' });
                    await page.dropPaths(dropped);
                    await finishedResults(page, 3);
                    for (const [i, path] of ['ゲーム/a.d88', 'ゲーム/sub/b.d77', 'loose.d88']
                        .entries()) {
                        await checkResult(page, i, { name: 'sample.d88', path,
                            zip: `${stem(path.split('/').at(-1))}.zip` }, native, 'en');
                    }
                    assert.deepEqual(page.problems, []);
                    await page.close();

                    // Without the handles, the folder is a result that says what
                    // to do instead, and the loose file still runs.
                    const without = await openPage(browser, url, { lang: 'en' });
                    await without.runScript('delete DataTransferItem.prototype'
                        + '.getAsFileSystemHandle;');
                    await without.dropPaths(dropped);
                    await finishedResults(without, 2);
                    checkNotRead(await readResult(without, 0), 'en', 'ゲーム',
                        ['reasonFolderFromFile']);
                    await checkResult(without, 1, { name: 'sample.d88', path: 'loose.d88',
                        zip: 'loose.zip' }, native, 'en');
                    await without.close();
                } finally {
                    rmSync(top, { recursive: true, force: true });
                }
            });

        test('ja: a file removed after it was chosen says so, with its name, in Japanese',
            LONG, () => removedMidRun(browser, pathToFileURL(pageFile).href));

        // WebKitGTK's worker cannot read a File of a page from file://
        // (NotReadableError); there the page reads each slice the tool asks
        // for. Chromium's and Firefox's workers read it in place.
        for (const lang of languages) {
            test(`${lang}: a collection of twenty images gives what the command line gives`,
                LONG, async (t) => {
                    const url = pathToFileURL(pageFile).href;
                    const page = await openPage(browser, url, { lang, width: 900, height: 600 });
                    await collectionRun(t, page, lang, { sliced: engine === 'webkit',
                        approach: lang === 'en' });
                    await t.test('no console error', () => {
                        assert.deepEqual(page.problems, []);
                    });
                    await page.close();
                });
        }
    });
}

