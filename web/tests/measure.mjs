// Figures for the page; prints them, checks nothing.
// - the size of the site and of what it inlines;
// - in each engine, served and from file://, the time from choosing images to
//   their finished results (the median of fresh page loads) for one image,
//   twenty images and the sparse chain, beside the command line's time for
//   the same, and the page's fixed start-up (an empty file);
// - during a crafted run: a script call's and a click's answer, and the time
//   from Cancel to the cancelled result;
// - the 1.5 GB file (the B+A image followed by zeros): the time to its result
//   and the whole browser's peak memory (the proportional set size of all its
//   processes, sampled every 250 ms) during a second run, and after it;
// - screenshots of a collection, in English and Japanese, light and dark,
//   written to docs/ (with --screenshots).
//
// - the long walks (mkimage64 --long-walks, one disk and 64), whose every
//   track walks 750 headers or more 64 KiB apart: the page's time as a
//   ratio to the command line's plus the page's start-up (with --walks,
//   only these, one run each, and how far the progress had come when a run
//   is given up after the driver's wait).
//
// - with --speed, only the page's speed against the command line's, in one
//   run: 200 small images (the B+A image) given at once, the long walks of
//   one disk and of 64, and 64 full disks; the command line's least of three
//   runs, one after another and in parallel on every core, right before; the
//   page's least of three fresh page loads per engine, served on 127.0.0.1,
//   the pointer over the drop zone a second before the images are chosen, as
//   a user's is (and the least of three with no pointer before), as a ratio
//   to the command line and against the goal (1.5 times the command line
//   plus 0.3 s), with the longest stall of the page's thread
//   and, where the engine tells them, its longest task; and where the time
//   went, from hooks put into the page after it loads (the workers' start,
//   each image's instance, run, reads of the File and the tool's reads,
//   the page's thread on the workers' messages). --speed WORDS measures only
//   the works whose names hold WORDS.
//
// - with --vs BUILD (after --speed and its WORDS), each work's time on this
//   build's page and on another web build's (its folder), in fresh page
//   loads taken by turns, 7 each per engine, the pointer over the drop zone
//   first: the medians and their ratio.
//   Against a build configured with -DD88CUT_LIST_TRACKS=OFF, what the
//   disks' listing costs.
//
// - with --memory, only the 1.5 GB file's lines.
//
//   node web/tests/measure.mjs [--walks | --speed [WORDS] [--vs BUILD] | --memory
//       | --screenshots | --screenshots-only]
//   (WebKit needs a display: tests/with_display.sh)
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, truncateSync }
    from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { benchImage, buildWeb, engines, imageCases, imageFiles, launchBrowser, median,
    nativeTool, pageFile, sampleImage, serveSite, siteDir } from './harness.mjs';

const RUNS = 5;
const web = fileURLToPath(new URL('..', import.meta.url));
const docs = join(web, '..', 'docs');

const size = (path) => statSync(path).size;
const zipLibrary = join(web, 'node_modules', 'fflate', 'umd', 'index.js');
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB (${bytes.toLocaleString('en')} bytes)`;
const mib = (bytes) => `${(bytes / 1024 / 1024).toFixed(1)} MiB`;
const ms = (time) => `${time.toFixed(0)} ms`;

const wasmBytes = size(join(buildWeb, 'd88cut.wasm'));
const siteBytes = readdirSync(siteDir).reduce((sum, file) => sum + size(join(siteDir, file)), 0);

console.log('sizes');
console.log(`  the .wasm                       ${kib(wasmBytes)}`);
console.log(`  the tool's loader               ${kib(size(join(buildWeb, 'd88cut.js')))}`);
console.log(`  the zip library (fflate)        ${kib(size(zipLibrary))}`);
console.log(`  the worker's glue (worker.js)   ${kib(size(join(web, 'worker.js')))}`);
// The page's glue as the page holds it: app.mjs and its modules, joined.
const pageScript = /<script type="module">([^]*?)<\/script>/u.exec(readFileSync(pageFile, 'utf8'))[1];
console.log(`  the page's glue (app.mjs, page/) ${kib(Buffer.byteLength(pageScript))}`);
console.log(`  the style (style.css)           ${kib(size(join(web, 'style.css')))}`);
console.log(`  the site folder                 ${kib(siteBytes)}`);

// Installed after load: notes when the files were chosen and when all the
// results were done, and how long the main thread went without running a
// 10 ms timer.
function recordTimes() {
    window.stalls = [];
    let last = performance.now();
    setInterval(() => {
        const now = performance.now();
        window.stalls.push(now - last);
        last = now;
    }, 10);
    document.addEventListener('change', () => {
        window.chosenAt = performance.now();
        window.stalls.length = 0;
    }, true);
    document.addEventListener('click', (event) => {
        if (event.target.matches('.cancel')) {
            window.cancelledAt = performance.now();
        }
    }, true);
    new MutationObserver(() => {
        const results = document.querySelectorAll('#results > li');
        if (results.length > 0 && window.doneAt === undefined
            && Array.from(results).every((li) => li.getAttribute('aria-busy') === 'false')) {
            window.doneAt = performance.now();
            window.longestStall = Math.max(...window.stalls);
        }
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['aria-busy'] });
}

const done = () => window.doneAt !== undefined;

async function timeToResults(browser, url, paths, watch = null) {
    const page = await browser.newPage();
    try {
        await page.goto(url);
        await page.evaluate(recordTimes);
        const loaded = watch?.();
        await page.setFiles('#images', paths);
        await page.waitFor(done);
        const times = await page.evaluate(() => ({ time: window.doneAt - window.chosenAt,
            stall: window.longestStall }));
        if (watch) {
            await new Promise((resolve) => setTimeout(resolve, 500));
            times.after = watch();
            times.loaded = loaded;
        }
        return times;
    } finally {
        await page.close();
    }
}

// The command line on the same files, one after another, from an empty folder.
function nativeTime(paths) {
    const times = [];
    for (let run = 0; run < RUNS; ++run) {
        const dir = mkdtempSync(join(tmpdir(), 'd88cut-measure-'));
        const start = performance.now();
        for (const path of paths) {
            spawnSync(nativeTool, [path], { cwd: dir, stdio: 'ignore' });
        }
        times.push(performance.now() - start);
        rmSync(dir, { recursive: true, force: true });
    }
    return median(times);
}

// A long crafted run: while it runs, a script call and a click are answered;
// then Cancel ends it.
async function hostileRun(browser, url, path) {
    const page = await browser.newPage();
    try {
        await page.goto(url);
        await page.evaluate(recordTimes);
        await page.setFiles('#images', [path]);
        await page.waitFor(() => document.querySelector('#results pre')?.textContent.length > 0);
        let asked = performance.now();
        await page.evaluate(() => 1);
        const script = performance.now() - asked;
        asked = performance.now();
        await page.click('h1');
        const click = performance.now() - asked;
        const busy = await page.evaluate(() =>
            document.querySelector('#results > li').getAttribute('aria-busy') === 'true');
        let cancel = null;
        if (busy) {
            await page.click('#results .cancel');
            await page.waitFor(done);
            cancel = await page.evaluate(() => window.doneAt - window.cancelledAt);
        }
        return { script, click, busy, cancel };
    } finally {
        await page.close();
    }
}

// The proportional set size of a process and all its descendants.
function treePss(pid) {
    let total = 0;
    const children = spawnSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' }).stdout
        .split('\n').filter(Boolean);
    try {
        const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
        total += Number(/^Pss:\s+(\d+) kB/m.exec(rollup)[1]) * 1024;
    } catch {
        // The process ended meanwhile.
    }
    for (const child of children) {
        total += treePss(child);
    }
    return total;
}

// The time to the 1.5 GB file's result, and the browser's memory before, at
// its peak during a second run, and after it. Reading a process's memory map
// stalls it, so the timed run is not sampled.
async function memoryRun(engine, url, path) {
    const browser = await launchBrowser(engine);
    try {
        // A first page, so that the browser's own start is not counted.
        await timeToResults(browser, url, [sample.paths[0]]);
        const { time } = await timeToResults(browser, url, [path]);
        let peak = 0;
        const sampler = setInterval(() => {
            peak = Math.max(peak, treePss(browser.pid));
        }, 250);
        // Before is the page loaded, no file chosen yet.
        const run = await timeToResults(browser, url, [path], () => treePss(browser.pid));
        clearInterval(sampler);
        return { time, before: run.loaded, peak: Math.max(peak, run.after), after: run.after };
    } finally {
        await browser.close();
    }
}

const sample = imageFiles([{ name: 'sample.d88', bytes: sampleImage() }]);
const empty = imageFiles([{ name: 'empty.d88', bytes: Buffer.alloc(0) }]);
const twenty = imageFiles(imageCases().slice(0, 9).concat(Array.from({ length: 11 },
    (_, i) => ({ name: `copy ${i}.d88`, bytes: sampleImage() }))).slice(0, 20));
const sparse = imageFiles([{ name: 'sparse.d88', bytes: benchImage('--sparse') }]);
const ownStarts = imageFiles([{ name: 'own-starts.d88', bytes: benchImage('--own-starts') }]);
const longWalks = imageFiles([{ name: 'long walks.d88', bytes: benchImage('--long-walks') }]);
const longWalks64 = imageFiles([{ name: 'long walks 64.d88',
    bytes: benchImage('--long-walks-64') }]);
// The largest job the tool can be given: 64 disks A of tracks 0 to 79.
const fullDisks = imageFiles([{ name: '64 disks.d88', bytes: benchImage() }]);
// The B+A image, then zeros to 1.5 GB: sparse, so it costs no disk.
const large = imageFiles([{ name: 'large.d88', bytes: benchImage('--ba') }]);
truncateSync(large.paths[0], 1536 * 1024 * 1024);
const server = await serveSite();
const places = { served: server.url, 'file://': pathToFileURL(pageFile).href };

async function figures({ memoryOnly = false } = {}) {
    const reference = memoryOnly ? { '1.5 GB file': nativeTime(large.paths) } : {
        'one image': nativeTime(sample.paths),
        'twenty images': nativeTime(twenty.paths),
        'sparse chain': nativeTime(sparse.paths),
        'long walks': nativeTime(longWalks.paths),
        'long walks, 64 disks': nativeTime(longWalks64.paths),
        '1.5 GB file': nativeTime(large.paths),
    };
    console.log(`the command line, ${RUNS} runs, median: ${Object.entries(reference)
        .map(([name, time]) => `${name} ${ms(time)}`).join(', ')}`);
    for (const engine of memoryOnly ? [] : engines) {
        const browser = await launchBrowser(engine);
        try {
            await engineTimes(engine, browser, reference);
        } catch (error) {
            console.log(`${engine}: not measured further: ${error.message}`);
        } finally {
            await browser.close().catch(() => {});
        }
    }
    for (const engine of engines) {
        for (const [place, url] of Object.entries(places)) {
            try {
                const run = await memoryRun(engine, url, large.paths[0]);
                console.log(`${engine}, ${place}: the 1.5 GB file in ${ms(run.time)} (command line `
                    + `${ms(reference['1.5 GB file'])}); the browser's memory (PSS) `
                    + `${mib(run.before)} before, ${mib(run.peak)} at the peak, `
                    + `${mib(run.after)} after`);
            } catch (error) {
                console.log(`${engine}, ${place}: the 1.5 GB file not measured: ${error.message}`);
            }
        }
    }
}

// A browser that goes away mid-run (it happens to WebKitGTK under load)
// costs its engine's figures, not the others'.
async function engineTimes(engine, browser, reference) {
    for (const [place, url] of Object.entries(places)) {
        console.log(`${engine}, ${place}: choosing to finished results, ${RUNS} fresh page `
            + 'loads, median (longest main-thread stall); the command line beside it');
        const startup = [];
        for (let run = 0; run < RUNS; ++run) {
            startup.push((await timeToResults(browser, url, empty.paths)).time);
        }
        console.log(`  start-up (an empty file)  ${ms(median(startup))}`);
        for (const [name, files] of [['one image', sample], ['twenty images', twenty],
            ['sparse chain', sparse], ['long walks', longWalks],
            ['long walks, 64 disks', longWalks64]]) {
            const runs = [];
            for (let run = 0; run < RUNS; ++run) {
                runs.push(await timeToResults(browser, url, files.paths));
            }
            const time = median(runs.map((r) => r.time));
            console.log(`  ${name.padEnd(24)} ${ms(time)} `
                + `(${ms(Math.max(...runs.map((r) => r.stall)))}); `
                + `command line ${ms(reference[name])}; `
                + `${ratio(time, reference[name], median(startup))}`);
        }
    }
    const during = await hostileRun(browser, server.url, ownStarts.paths[0]);
    console.log(`  during a crafted run (own starts): a script call answered in `
        + `${ms(during.script)}, a click in ${ms(during.click)} (driver round trips `
        + `included; run still busy: ${during.busy}); Cancel to the cancelled result `
        + `${during.cancel === null ? 'not tried' : ms(during.cancel)}`);
}

// The page's time against the command line's plus the page's own start.
const ratio = (time, native, startup) =>
    `${(time / (native + startup)).toFixed(2)}x the command line plus start-up`;

// The long walks alone, one run each: the figures before and after a change
// to how the worker reads, where a run may take minutes.
async function walkFigures() {
    const reference = { 'long walks': nativeTime(longWalks.paths),
        'long walks, 64 disks': nativeTime(longWalks64.paths) };
    console.log(`the command line, ${RUNS} runs, median: ${Object.entries(reference)
        .map(([name, time]) => `${name} ${ms(time)}`).join(', ')}`);
    for (const engine of engines) {
        const browser = await launchBrowser(engine);
        try {
            for (const [place, url] of Object.entries(places)) {
                const startup = [];
                for (let run = 0; run < 3; ++run) {
                    startup.push((await timeToResults(browser, url, empty.paths)).time);
                }
                console.log(`${engine}, ${place}: start-up ${ms(median(startup))}`);
                for (const [name, files] of [['long walks', longWalks],
                    ['long walks, 64 disks', longWalks64]]) {
                    const run = await walkRun(browser, url, files.paths);
                    console.log(`  ${name.padEnd(22)} ${run.time === null
                        ? `not done after ${ms(run.waited)}: "${run.outcome}"`
                        : `${ms(run.time)} (${ratio(run.time, reference[name],
                            median(startup))})`}; command line ${ms(reference[name])}`);
                }
            }
        } catch (error) {
            console.log(`${engine}: not measured further: ${error.message}`);
        } finally {
            await browser.close().catch(() => {});
        }
    }
}

// One run, given up after the driver's longest wait, with what its line
// said then.
async function walkRun(browser, url, paths) {
    const page = await browser.newPage();
    const start = performance.now();
    try {
        await page.goto(url);
        await page.evaluate(recordTimes);
        await page.setFiles('#images', paths);
        try {
            await page.waitFor(done);
        } catch {
            return { time: null, waited: performance.now() - start,
                outcome: await page.evaluate(() =>
                    document.querySelector('#results .outcome')?.textContent) };
        }
        return { time: await page.evaluate(() => window.doneAt - window.chosenAt) };
    } finally {
        await page.close().catch(() => {});
    }
}

// ---- The page's speed against the command line's (--speed) -----------------

// The command line on each image, each into a folder of its own (as the page
// gives each image its own), one after another or as many at a time as the
// machine has cores (xargs -P); the least of three runs.
function nativeLeast(paths, parallel) {
    const times = [];
    for (let run = 0; run < 3; ++run) {
        const dir = mkdtempSync(join(tmpdir(), 'd88cut-measure-'));
        const folders = paths.map((_, i) => {
            const folder = join(dir, String(i));
            mkdirSync(folder);
            return folder;
        });
        const start = performance.now();
        if (parallel) {
            spawnSync('xargs', ['-0', '-n', '2', '-P', String(availableParallelism()),
                'sh', '-c', 'cd "$0" && exec "$D88CUT" "$1"'], {
                input: paths.map((path, i) => `${folders[i]}\0${path}\0`).join(''),
                env: { ...process.env, D88CUT: nativeTool }, stdio: ['pipe', 'ignore', 'ignore'] });
        } else {
            paths.forEach((path, i) => spawnSync(nativeTool, [path], { cwd: folders[i],
                stdio: 'ignore' }));
        }
        times.push(performance.now() - start);
        rmSync(dir, { recursive: true, force: true });
    }
    return Math.min(...times);
}

// Installed in the page after it loads, before anything runs: notes, per
// image, when its worker was made and ready, when the page handed it the
// image and when the result came; the worker's own time to instantiate the
// tool and run it; and the time the page's own thread spent on each of the
// workers' messages.
function profilePage() {
    const profile = { workers: [], images: [], handling: 0, messages: 0, longestTask: null };
    window.profile = profile;
    if (PerformanceObserver.supportedEntryTypes?.includes('longtask')) {
        profile.longestTask = 0;
        new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) {
                profile.longestTask = Math.max(profile.longestTask, entry.duration);
            }
        }).observe({ type: 'longtask' });
    }
    const NativeWorker = window.Worker;
    window.Worker = class extends NativeWorker {
        constructor(...args) {
            super(...args);
            const worker = { made: performance.now() };
            profile.workers.push(worker);
            this.addEventListener('message', ({ data }) => {
                if (data?.type === 'timing') {
                    const at = (time) => time - performance.timeOrigin;
                    if (data.ready) {
                        worker.ready = at(data.ready);
                    } else {
                        profile.images.push({ ...data, ended: at(data.ended) });
                    }
                }
            });
        }

        set onmessage(handle) {
            super.onmessage = (event) => {
                const start = performance.now();
                const result = handle(event);
                profile.handling += performance.now() - start;
                profile.messages += 1;
                return result;
            };
        }

        get onmessage() {
            return super.onmessage;
        }
    };
    /* global createD88cut: writable, FileReaderSync: writable, FileReader: writable */
    const timing = () => {
        const now = () => performance.timeOrigin + performance.now();
        postMessage({ type: 'timing', ready: now() });
        const factory = createD88cut;
        const spent = {};
        createD88cut = async (settings) => {
            const start = performance.now();
            // The driver's notes, each taken in by the worker as the run goes.
            const { onFact } = settings;
            spent.facts = 0;
            const tool = await factory({ ...settings, onFact: (...fact) => {
                const began = performance.now();
                onFact(...fact);
                spent.facts += performance.now() - began;
            } });
            spent.instantiate = performance.now() - start;
            const { runMain } = tool;
            tool.runMain = async (args) => {
                Object.assign(spent, { reads: 0, readBytes: 0, readTime: 0, toolReads: 0 });
                // The tool's own reads of the image, each served by the worker:
                // counted, not timed, as a look at the clock costs more than one.
                const ops = tool.FS.filesystems.WORKERFS.stream_ops;
                const { read } = ops;
                ops.read = (...readArgs) => {
                    spent.toolReads += 1;
                    return read(...readArgs);
                };
                const began = performance.now();
                const status = await runMain(args);
                spent.run = performance.now() - began;
                return status;
            };
            return tool;
        };
        // The reads of the File by a FileReader: how many, their bytes and
        // their time, the time of reads at the same time counted once, each
        // from its start until the reader's own handler is told: the run goes
        // on from there.
        let reading = 0;
        let readingSince = 0;
        const readerRead = FileReader.prototype.readAsArrayBuffer;
        FileReader.prototype.readAsArrayBuffer = function read(blob) {
            if (reading++ === 0) {
                readingSince = performance.now();
            }
            const ended = (bytes) => {
                if (--reading === 0) {
                    spent.readTime = (spent.readTime ?? 0) + performance.now() - readingSince;
                }
                if (bytes) {
                    spent.reads = (spent.reads ?? 0) + 1;
                    spent.readBytes = (spent.readBytes ?? 0) + bytes.byteLength;
                }
            };
            const { onload, onerror } = this;
            this.onload = (event) => {
                ended(this.result);
                onload?.call(this, event);
            };
            this.onerror = (event) => {
                ended(null);
                onerror?.call(this, event);
            };
            readerRead.call(this, blob);
        };
        const { readAsArrayBuffer } = FileReaderSync.prototype;
        FileReaderSync.prototype.readAsArrayBuffer = function read(blob) {
            const start = performance.now();
            const bytes = readAsArrayBuffer.call(this, blob);
            spent.reads = (spent.reads ?? 0) + 1;
            spent.readBytes = (spent.readBytes ?? 0) + bytes.byteLength;
            spent.readTime = (spent.readTime ?? 0) + performance.now() - start;
            return bytes;
        };
        // The result goes to the page once its files are read.
        const post = self.postMessage.bind(self);
        self.postMessage = (message, ...rest) => {
            if (message?.type === 'done') {
                post({ type: 'timing', ...spent, ended: now() });
            }
            post(message, ...rest);
        };
    };
    document.getElementById('worker-code').textContent += `\n;(${timing})();\n`;
}

// A user's pointer comes over the drop zone this long before the images are
// chosen or dropped: the chooser alone takes longer to open and answer.
const APPROACH_MS = 1000;

// One fresh page load: the time from choosing the images to their finished
// results, the longest stall of the page's thread, and its profile. With
// `approach`, the pointer comes over the drop zone first, as a user's does.
async function speedRun(browser, url, paths, { approach = true } = {}) {
    const page = await browser.newPage();
    try {
        await page.goto(url);
        await page.evaluate(recordTimes);
        await page.evaluate(profilePage);
        if (approach) {
            await page.hover('#drop');
            await new Promise((resolve) => setTimeout(resolve, APPROACH_MS));
        }
        await page.setFiles('#images', paths);
        await page.waitFor(done);
        return await page.evaluate(() => ({ time: window.doneAt - window.chosenAt,
            stall: window.longestStall, chosenAt: window.chosenAt, profile: window.profile }));
    } finally {
        await page.close();
    }
}

const sum = (values) => values.reduce((total, value) => total + value, 0);

// Where one run's time went, per image: the mean, and the median where the
// two differ much (a worker's cold start weighs on the mean).
function profileText({ profile, chosenAt, time }) {
    const { workers, images } = profile;
    const each = (pick, unit = ' ms') => {
        const values = images.map(pick);
        const mean = values.length ? sum(values) / values.length : 0;
        const middle = values.length ? median(values) : 0;
        return Math.abs(mean - middle) > 0.2 * mean
            ? `${mean.toFixed(1)}${unit} (median ${middle.toFixed(1)})`
            : `${mean.toFixed(1)}${unit}`;
    };
    const ready = workers.filter((w) => w.ready !== undefined);
    const start = ready.length ? sum(ready.map((w) => w.ready - w.made)) / ready.length : 0;
    const lastEnd = Math.max(...images.map((image) => image.ended));
    const firstEnd = Math.min(...images.map((image) => image.ended));
    const relative = (time) => (time < chosenAt ? `${ms(chosenAt - time)} before`
        : `${ms(time - chosenAt)} after`);
    const since = (times) => `${relative(Math.min(...times))} to `
        + `${relative(Math.max(...times))} choosing`;
    return `${workers.length} workers started (${ms(start)} each to be ready; made `
        + `${since(workers.map((w) => w.made))}, ready ${since(ready.map((w) =>
            w.ready))}); first result sent ${ms(firstEnd - chosenAt)} after choosing; per image `
        + `instantiate ${each((i) => i.instantiate)}, run ${each((i) => i.run)} (of it `
        + `${each((i) => i.reads, '')} reads of the File, `
        + `${each((i) => i.readBytes / 2 ** 20, ' MiB')}`
        + ` in ${each((i) => i.readTime)}; the tool's reads ${each((i) => i.toolReads, '')};`
        + ` its notes taken in ${each((i) => i.facts)}); the page's thread `
        + `${ms(profile.handling)} on ${profile.messages} messages; last result sent `
        + `${ms(lastEnd - chosenAt)} after choosing, shown `
        + `${ms(time - (lastEnd - chosenAt))} later`;
}

async function speedFigures() {
    const ba = benchImage('--ba');
    const collection = imageFiles(Array.from({ length: 200 }, (_, i) => ({
        name: `image ${String(i).padStart(3, '0')}.d88`, bytes: ba })));
    const works = [
        ['200 small images (B+A) at once', collection],
        ['long walks (one disk, 98 MB)', longWalks],
        ['long walks, 64 disks', longWalks64],
        ['64 full disks (mkimage64)', fullDisks],
    ];
    // --speed WORDS measures only the works whose names hold WORDS.
    const only = process.argv[process.argv.indexOf('--speed') + 1];
    if (only && !only.startsWith('--')) {
        works.splice(0, works.length, ...works.filter(([name]) => name.includes(only)));
    }
    try {
        const vs = process.argv.indexOf('--vs');
        if (vs > 0) {
            await speedAgainst(works, process.argv[vs + 1]);
            return;
        }
        const native = works.map(([, files]) => ({ parallel: nativeLeast(files.paths, true),
            serial: nativeLeast(files.paths, false) }));
        console.log(`the command line (least of 3), ${availableParallelism()} at a time / one `
            + 'after another:');
        works.forEach(([name], i) => console.log(`  ${name.padEnd(34)} ${ms(native[i].parallel)}`
            + ` / ${ms(native[i].serial)}`));
        for (const engine of engines) {
            const browser = await launchBrowser(engine);
            try {
                console.log(`${engine}, served: the least of 3 fresh page loads, the pointer `
                    + `over the drop zone ${APPROACH_MS} ms before choosing; the ratio to `
                    + 'the command line in parallel; the goal (1.5x it plus 0.3 s); '
                    + 'the longest stall of the page\'s thread');
                for (const [i, [name, files]] of works.entries()) {
                    const runs = [];
                    const cold = [];
                    for (let run = 0; run < 3; ++run) {
                        runs.push(await speedRun(browser, server.url, files.paths));
                        cold.push(await speedRun(browser, server.url, files.paths,
                            { approach: false }));
                    }
                    const best = runs.reduce((a, b) => (b.time < a.time ? b : a));
                    const goal = 1.5 * native[i].parallel + 300;
                    console.log(`  ${name.padEnd(34)} ${ms(best.time)}, `
                        + `${(best.time / native[i].parallel).toFixed(2)}x; goal ${ms(goal)} `
                        + `${best.time <= goal ? 'met' : 'missed'}; longest stall `
                        + `${ms(Math.max(...runs.map((r) => r.stall)))}`
                        + (best.profile.longestTask === null ? '' : `, longest task `
                            + `${ms(Math.max(...runs.map((r) => r.profile.longestTask)))}`));
                    console.log(`    ${profileText(best)}`);
                    const coldBest = Math.min(...cold.map((run) => run.time));
                    console.log(`    chosen with no pointer before: ${ms(coldBest)}, `
                        + `${(coldBest / native[i].parallel).toFixed(2)}x; goal `
                        + `${coldBest <= goal ? 'met' : 'missed'}`);
                }
            } catch (error) {
                console.log(`${engine}: not measured further: ${error.message}`);
            } finally {
                await browser.close().catch(() => {});
            }
        }
    } finally {
        collection.remove();
    }
}

// Each work on this build's page and on another's, by turns in one browser
// per engine, so that both see the same machine at the same moments.
async function speedAgainst(works, otherBuild) {
    const TURNS = 7;
    if (!otherBuild || !statSync(join(otherBuild, 'site', 'index.html'), { throwIfNoEntry: false })) {
        throw new Error(`--vs needs another web build's folder: ${otherBuild} has no site`);
    }
    const other = await serveSite(join(otherBuild, 'site'));
    try {
        for (const engine of engines) {
            const browser = await launchBrowser(engine);
            try {
                console.log(`${engine}: the median of ${TURNS} fresh page loads each, taken by `
                    + `turns; this build / ${otherBuild}`);
                for (const [name, files] of works) {
                    const times = { here: [], there: [] };
                    for (let turn = 0; turn < TURNS; ++turn) {
                        const order = turn % 2 === 0 ? ['here', 'there'] : ['there', 'here'];
                        for (const which of order) {
                            const url = which === 'here' ? server.url : other.url;
                            times[which].push((await speedRun(browser, url, files.paths)).time);
                        }
                    }
                    const here = median(times.here);
                    const there = median(times.there);
                    console.log(`  ${name.padEnd(34)} ${ms(here)} / ${ms(there)}, `
                        + `${(here / there).toFixed(3)}x`);
                }
            } catch (error) {
                console.log(`${engine}: not measured further: ${error.message}`);
            } finally {
                await browser.close().catch(() => {});
            }
        }
    } finally {
        await other.close();
    }
}

try {
    if (process.argv.includes('--speed')) {
        await speedFigures();
    } else if (process.argv.includes('--walks')) {
        await walkFigures();
    } else if (process.argv.includes('--memory')) {
        await figures({ memoryOnly: true });
    } else if (!process.argv.includes('--screenshots-only')) {
        await figures();
    }
    if (process.argv.some((arg) => arg.startsWith('--screenshots'))) {
        await screenshots();
    }
} finally {
    await server.close();
    for (const files of [sample, empty, twenty, sparse, ownStarts, longWalks, longWalks64,
        fullDisks, large]) {
        files.remove();
    }
}

// The collection view as the README shows it: twenty images, one line each.
async function screenshots() {
    for (const dark of [false, true]) {
        const browser = await launchBrowser('chromium', { dark });
        try {
            for (const lang of ['en', 'ja']) {
                const page = await browser.newPage({ width: 860, height: 1040 });
                await page.goto(server.url);
                if (await page.evaluate(() => document.documentElement.lang) !== lang) {
                    await page.click(`#languages [data-lang="${lang}"]`);
                }
                await page.setFiles('#images', twenty.paths);
                await page.waitFor(() => Array.from(document.querySelectorAll('#results > li'))
                    .every((li) => li.getAttribute('aria-busy') === 'false'));
                await page.evaluate(() => {
                    document.activeElement.blur();
                    window.scrollTo(0, document.getElementById('announce').offsetTop - 16);
                });
                const path = join(docs, `web-collection-${lang}-${dark ? 'dark' : 'light'}.png`);
                await page.page.screenshot({ path, fullPage: false });
                console.log(`screenshot: ${path.slice(path.lastIndexOf('docs/'))}`);
                await page.close();
            }
        } finally {
            await browser.close();
        }
    }
}
