// Figures for the page's thread while the result of the largest image (64
// disks lettered A) arrives, is opened and is scrolled through; prints them,
// checks nothing. Per engine, fresh page loads, each:
// - the longest gap between two turns of a message loop on the page's thread
//   (a task of the page, or a frame's style, layout and paint, holds it up),
//   in each phase: the run (choosing to the finished result), the opening
//   (a click on the result's line, then a second of quiet) and the scroll
//   (a screen at a time to the result's end, then a second);
// - where the engine reports them (Chromium), its long tasks over 50 ms.
//
//   node web/tests/open-tasks.mjs [LOADS]   (WebKit needs a display: tests/with_display.sh)
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { engines, launchBrowser, median, nativeTool, serveSite } from './harness.mjs';

const LOADS = Number(process.argv[2] ?? 10);
const LONG_MS = 50;

// Installed after load: the gaps of a loop of messages over 20 ms, and the
// engine's long tasks, each with when it began, so that each falls in its phase.
function watchThread() {
    const seen = { gaps: [], long: [], supported: false };
    window.threadSeen = seen;
    const channel = new MessageChannel();
    let last = performance.now();
    channel.port1.onmessage = () => {
        const now = performance.now();
        if (now - last > 20) {
            seen.gaps.push([last, now - last]);
        }
        last = now;
        channel.port2.postMessage(0);
    };
    channel.port2.postMessage(0);
    if (PerformanceObserver.supportedEntryTypes?.includes('longtask')) {
        seen.supported = true;
        new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) {
                seen.long.push([entry.startTime, entry.duration]);
            }
        }).observe({ type: 'longtask' });
    }
}

const quiet = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function load(browser, url, path) {
    const page = await browser.newPage({ width: 1000, height: 800 });
    try {
        await page.goto(url);
        await page.evaluate(watchThread);
        const marks = {};
        marks.chosen = await page.evaluate(() => performance.now());
        await page.setFiles('#images', [path]);
        await page.waitFor(() => document.querySelector('#results > li')
            ?.getAttribute('aria-busy') === 'false');
        marks.finished = await page.evaluate(() => performance.now());
        await quiet(1000);
        marks.open = await page.evaluate(() => {
            document.querySelector('#result-1 summary').click();
            return performance.now();
        });
        await page.waitFor(() => document.querySelectorAll('#result-1 .disk').length === 64);
        await quiet(1000);
        marks.scroll = await page.evaluate(() => performance.now());
        await page.evaluate(async () => {
            const end = document.querySelector('#result-1').getBoundingClientRect().bottom
                + window.scrollY;
            while (window.scrollY + window.innerHeight < end - 1) {
                const before = window.scrollY;
                window.scrollBy(0, window.innerHeight);
                await new Promise((resolve) => setTimeout(resolve, 100));
                if (window.scrollY === before) {
                    break;
                }
            }
        });
        await quiet(1000);
        marks.end = await page.evaluate(() => performance.now());
        const seen = await page.evaluate(() => window.threadSeen);
        const within = (list, from, to) => list.filter(([at]) => at >= from && at < to)
            .map(([, length]) => length);
        const phase = (from, to) => ({ gap: Math.max(0, ...within(seen.gaps, from, to)),
            long: within(seen.long, from, to) });
        return { supported: seen.supported, run: phase(marks.chosen, marks.open),
            open: phase(marks.open, marks.scroll), scroll: phase(marks.scroll, marks.end + 1) };
    } finally {
        await page.close();
    }
}

const ms = (time) => `${time.toFixed(0)}`;
// The largest job the tool can be given: 64 disks lettered A, as mkimage64
// makes it with no flag.
const dir = mkdtempSync(join(tmpdir(), 'd88cut-open-'));
const image = { paths: [join(dir, '64 disks.d88')],
    remove: () => rmSync(dir, { recursive: true, force: true }) };
const made = spawnSync(join(dirname(nativeTool), 'bench', 'mkimage64'), [image.paths[0]]);
if (made.status !== 0) {
    throw new Error(`mkimage64 failed: ${made.stderr}`);
}
const server = await serveSite();
try {
    for (const engine of engines) {
        const browser = await launchBrowser(engine);
        try {
            const loads = [];
            for (let i = 0; i < LOADS; ++i) {
                loads.push(await load(browser, server.url, image.paths[0]));
            }
            console.log(`${engine}: ${LOADS} fresh loads of a 64-disk image`);
            for (const name of ['run', 'open', 'scroll']) {
                const gaps = loads.map((l) => l[name].gap);
                const long = loads.flatMap((l) => l[name].long);
                console.log(`  ${name.padEnd(6)} longest gap per load (ms) `
                    + `${gaps.map(ms).join(' ')}; median ${ms(median(gaps))}, `
                    + `loads over ${LONG_MS} ms: ${gaps.filter((g) => g > LONG_MS).length}`
                    + (loads[0].supported ? `; long tasks ${long.length}`
                        + (long.length ? ` (${long.map(ms).join(' ')})` : '') : ''));
            }
        } catch (error) {
            console.log(`${engine}: not measured: ${error.message}`);
        } finally {
            await browser.close().catch(() => {});
        }
    }
} finally {
    await server.close();
    image.remove();
}
