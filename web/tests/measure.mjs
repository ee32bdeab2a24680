// Figures for the page: the size of the site and of what it inlines, and the
// time from choosing the sample image to its finished result in headless
// Chromium, the median of seven fresh page loads. Prints them; checks nothing.
//
//   node web/tests/measure.mjs
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildWeb, launchBrowser, median, sampleImage, serveSite, siteDir } from './harness.mjs';

const RUNS = 7;
const web = fileURLToPath(new URL('..', import.meta.url));

const size = (path) => statSync(path).size;
const zipLibrary = join(web, 'node_modules', 'fflate', 'umd', 'index.js');
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB (${bytes.toLocaleString('en')} bytes)`;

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
console.log(`  the glue (app.mjs)              ${kib(size(join(web, 'app.mjs')))}`);
console.log(`  the style (style.css)           ${kib(size(join(web, 'style.css')))}`);
console.log(`  the site folder (index.html)    ${kib(siteBytes)}`);

// Notes in the page when the file was chosen and when its result was done.
function recordTimes() {
    document.addEventListener('change', () => {
        window.chosenAt = performance.now();
    }, true);
    new MutationObserver(() => {
        if (document.querySelector('[aria-busy="false"]') && window.doneAt === undefined) {
            window.doneAt = performance.now();
        }
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['aria-busy'] });
}

const sample = sampleImage();
const server = await serveSite();
const browser = await launchBrowser();
const times = [];
try {
    for (let run = 0; run < RUNS; ++run) {
        const context = await browser.newContext();
        const page = await context.newPage();
        await page.addInitScript(recordTimes);
        await page.goto(server.url);
        await page.setInputFiles('#images', { name: 'sample.d88',
            mimeType: 'application/octet-stream', buffer: sample });
        await page.waitForFunction(() => window.doneAt !== undefined);
        times.push(await page.evaluate(() => window.doneAt - window.chosenAt));
        await context.close();
    }
} finally {
    await browser.close();
    await server.close();
}
console.log(`choosing the sample image to its finished result, ${RUNS} fresh page loads`);
const each = times.map((time) => time.toFixed(1)).join(', ');
console.log(`  median ${median(times).toFixed(1)} ms; each: ${each} ms`);
