// Figures for the page; prints them, checks nothing.
// - the size of the site and of what it inlines;
// - in each engine, the time from choosing an image to its finished result
//   (the median of fresh page loads), for the sample and the B+A image;
// - during the hostile image's run: the main thread's longest stall (a 10 ms
//   timer's largest gap), a script call's and a click's answer, and the time
//   from Cancel to the cancelled result;
// - the memory of the whole browser (the proportional set size of all its
//   processes) after cutting the B+A image, and after cutting a 1.5 GB file
//   that is that image followed by zeros, with both times.
//
//   node web/tests/measure.mjs            (WebKit needs a display: xvfb-run)
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync, statSync, truncateSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildWeb, engines, imageFiles, launchBrowser, median, sampleImage, serveSite,
    siteDir } from './harness.mjs';

const RUNS = 5;
const web = fileURLToPath(new URL('..', import.meta.url));
const mkimage64 = join(web, '..', 'build', 'bench', 'mkimage64');

const size = (path) => statSync(path).size;
const zipLibrary = join(web, 'node_modules', 'fflate', 'umd', 'index.js');
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB (${bytes.toLocaleString('en')} bytes)`;
const mib = (bytes) => `${(bytes / 1024 / 1024).toFixed(1)} MiB`;
const ms = (time) => `${time.toFixed(0)} ms`;

// The tool's script carries the wasm as a base64 data: URL, the longest of
// the strings that begin like one (the loader also holds the bare prefix).
const tool = readFileSync(join(buildWeb, 'd88cut.js'), 'latin1');
const dataUrls = tool.matchAll(/data:application\/octet-stream;base64,([A-Za-z0-9+/=]*)/g);
const wasmBase64 = Array.from(dataUrls, (match) => match[1])
    .reduce((longest, text) => (text.length > longest.length ? text : longest), '');
const wasmBytes = Buffer.from(wasmBase64, 'base64').length;
const siteBytes = readdirSync(siteDir).reduce((sum, file) => sum + size(join(siteDir, file)), 0);

console.log('sizes');
console.log(`  the .wasm                       ${kib(wasmBytes)}`);
console.log(`  the .wasm as base64             ${kib(wasmBase64.length)}`);
console.log(`  the tool's loader, without it   ${kib(tool.length - wasmBase64.length)}`);
console.log(`  the zip library (fflate)        ${kib(size(zipLibrary))}`);
console.log(`  the worker's glue (worker.js)   ${kib(size(join(web, 'worker.js')))}`);
console.log(`  the page's glue (app.mjs)       ${kib(size(join(web, 'app.mjs')))}`);
console.log(`  the style (style.css)           ${kib(size(join(web, 'style.css')))}`);
console.log(`  the site folder (index.html)    ${kib(siteBytes)}`);

// Installed after load: notes when the file was chosen and when its result
// was done, and how long the main thread went without running a 10 ms timer.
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
        if (document.querySelector('[aria-busy="false"]') && window.doneAt === undefined) {
            window.doneAt = performance.now();
            window.longestStall = Math.max(...window.stalls);
        }
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['aria-busy'] });
}

const done = () => window.doneAt !== undefined;

async function timeToResult(browser, url, path) {
    const page = await browser.newPage();
    try {
        await page.goto(url);
        await page.evaluate(recordTimes);
        await page.setFiles('#images', [path]);
        await page.waitFor(done);
        return await page.evaluate(() => ({ time: window.doneAt - window.chosenAt,
            stall: window.longestStall }));
    } finally {
        await page.close();
    }
}

// A long crafted run: while it runs, a script call and a click are answered;
// then Cancel ends it.
async function hostileRun(browser, url, path) {
    const page = await browser.newPage();
    try {
        await page.goto(url);
        await page.evaluate(recordTimes);
        // The click's input delay: from the event's creation to its handler.
        await page.evaluate(() => document.querySelector('h1').addEventListener('click',
            (event) => {
                window.clickDelay = performance.now() - event.timeStamp;
            }));
        await page.setFiles('#images', [path]);
        await page.waitFor(() => document.querySelector('#results pre')?.textContent.length > 0);
        let asked = performance.now();
        await page.evaluate(() => 1);
        const script = performance.now() - asked;
        asked = performance.now();
        await page.click('h1');
        const click = performance.now() - asked;
        const busy = await page.evaluate(() =>
            document.querySelector('#results section').getAttribute('aria-busy') === 'true');
        // A run that ended before this point leaves nothing to cancel.
        let cancel = null;
        if (busy) {
            await page.click('#results .cancel');
            await page.waitFor(done);
            cancel = await page.evaluate(() => window.doneAt - window.cancelledAt);
        }
        const { stall, delay } = await page.evaluate(() => ({ stall: window.longestStall,
            delay: window.clickDelay }));
        return { script, click, delay, busy, cancel, stall };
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

async function memoryAfter(engine, url, path) {
    const browser = await launchBrowser(engine);
    try {
        const { time } = await timeToResult(browser, url, path);
        // The result stays on the page while the memory is read.
        const page = await browser.newPage();
        await page.goto(url);
        await page.setFiles('#images', [path]);
        await page.waitFor(() => document.querySelector('[aria-busy="false"]') !== null);
        await new Promise((resolve) => setTimeout(resolve, 500));
        return { time, pss: treePss(browser.pid) };
    } finally {
        await browser.close();
    }
}

function mkimage(kind, name) {
    const files = imageFiles([{ name, bytes: Buffer.alloc(0) }]);
    const made = spawnSync(mkimage64, [kind, files.paths[0]]);
    if (made.status !== 0) {
        throw new Error(`mkimage64 ${kind} failed: ${made.stderr}`);
    }
    return files;
}

const sample = imageFiles([{ name: 'sample.d88', bytes: sampleImage() }]);
const ba = mkimage('--ba', 'ba.d88');
const hostile = mkimage('--hostile', 'hostile.d88');
// The slowest crafted image: each of its tracks walks tens of thousands of
// records of its own, long enough a run to click and cancel in.
const ownStarts = mkimage('--own-starts', 'own-starts.d88');
// The B+A image, then zeros to 1.5 GB: sparse, so it costs no disk.
const large = imageFiles([{ name: 'large.d88', bytes: readFileSync(ba.paths[0]) }]);
truncateSync(large.paths[0], 1536 * 1024 * 1024);
const server = await serveSite();
try {
    for (const engine of engines) {
        const browser = await launchBrowser(engine);
        try {
            console.log(`${engine}: choosing an image to its finished result, `
                + `${RUNS} fresh page loads, median (longest main-thread stall)`);
            for (const [name, files] of [['sample', sample], ['B+A', ba]]) {
                const runs = [];
                for (let run = 0; run < RUNS; ++run) {
                    runs.push(await timeToResult(browser, server.url, files.paths[0]));
                }
                console.log(`  ${name.padEnd(8)} ${ms(median(runs.map((r) => r.time)))} `
                    + `(${ms(Math.max(...runs.map((r) => r.stall)))})`);
            }
            const run = await timeToResult(browser, server.url, hostile.paths[0]);
            console.log(`  hostile  ${ms(run.time)} (${ms(run.stall)}), one run`);
            const during = await hostileRun(browser, server.url, ownStarts.paths[0]);
            console.log(`  during a crafted run (own starts): a script call answered in ${ms(during.script)},`
                + ` a click in ${ms(during.click)} (driver round trips included; the click's `
                + `input delay in the page ${ms(during.delay)}; run still `
                + `busy: ${during.busy}); Cancel to the cancelled result `
                + `${during.cancel === null ? 'not tried' : ms(during.cancel)}; `
                + `longest stall ${ms(during.stall)}`);
        } finally {
            await browser.close();
        }
    }
    for (const engine of engines) {
        const small = await memoryAfter(engine, server.url, ba.paths[0]);
        const big = await memoryAfter(engine, server.url, large.paths[0]);
        console.log(`${engine}: the whole browser's memory (PSS) after the result, fresh browser`);
        console.log(`  B+A image (${kib(size(ba.paths[0]))})  ${mib(small.pss)}, `
            + `result in ${ms(small.time)}`);
        console.log(`  B+A then zeros (${mib(size(large.paths[0]))})  ${mib(big.pss)}, `
            + `result in ${ms(big.time)}`);
    }
} finally {
    await server.close();
    for (const files of [sample, ba, hostile, large]) {
        files.remove();
    }
}
