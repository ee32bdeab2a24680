// The page in headless Chromium, driven as a user drives it: choose or drop
// images, read the result, click every download. Each result is compared
// with the command-line build's run on the same image: the messages decoded
// from Shift_JIS, every cut file and every zip member byte for byte.
//
//   node --test --test-reporter=tap web/tests/page.test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { unzipSync } from 'fflate';
import { buildWeb, imageCases, launchBrowser, pageFile, runNative, serveSite,
    shiftJis } from './harness.mjs';

// Only against a hang; nothing here is timed.
const LONG = { timeout: 300_000 };

// Installed before the page's own scripts: every result keeps the values its
// aria-busy had, so that a result that is never busy cannot pass.
function recordBusy() {
    new MutationObserver((records) => {
        for (const record of records) {
            const history = record.target.busyHistory ?? [];
            history.push(record.oldValue);
            record.target.busyHistory = history;
        }
    }).observe(document, {
        subtree: true, attributes: true, attributeFilter: ['aria-busy'], attributeOldValue: true,
    });
}

// Installed before the page's own scripts: wraps the tool's factory so that
// the page notes each instance, what main was given and what the working
// directory held before it ran. With readOnly the working directory loses
// its write permission first, so that every file the tool cuts fails as on
// a read-only directory.
function watchTool({ readOnly }) {
    let factory;
    window.toolRuns = [];
    Object.defineProperty(window, 'createD88cut', {
        configurable: true,
        set: (value) => {
            factory = value;
        },
        get: () => async (options) => {
            const tool = await factory(options);
            const run = { thisProgram: options.thisProgram, mainCalls: 0 };
            window.toolRuns.push(run);
            const callMain = tool.callMain;
            tool.callMain = (args) => {
                run.mainCalls += 1;
                run.args = args;
                run.workDir = tool.FS.readdir('.');
                if (readOnly) {
                    tool.FS.chmod('.', 0o555);
                }
                run.status = callMain(args);
                return run.status;
            };
            return tool;
        },
    });
}

// Opens the page and keeps every request, console error and uncaught error,
// so that a blocked request or a violated Content-Security-Policy shows up.
async function openPage(browser, url, { readOnly = false, ...options } = {}) {
    const context = await browser.newContext(options);
    const requests = [];
    const problems = [];
    context.on('request', (request) => requests.push(request.url()));
    const page = await context.newPage();
    page.on('console', (message) => {
        if (message.type() === 'error' || message.type() === 'warning') {
            problems.push(message.text());
        }
    });
    page.on('pageerror', (error) => problems.push(error.message));
    await page.addInitScript(recordBusy);
    await page.addInitScript(watchTool, { readOnly });
    await page.goto(url);
    return { context, page, requests, problems };
}

// Waits until the page shows `count` results and all of them are done.
async function finishedResults(page, count) {
    await page.waitForFunction((n) => {
        const results = document.querySelectorAll('#results > [aria-busy]');
        return results.length === n
            && Array.from(results).every((result) => result.getAttribute('aria-busy') === 'false');
    }, count, LONG);
    return page.locator('#results > [aria-busy]');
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

// Chromium drops a download when the frame has started ten within the last
// second (a guard against download floods), so the clicks are paced.
const DOWNLOADS_PER_WINDOW = 10;
const WINDOW_MS = 1100;
const downloadTimes = new WeakMap();

async function download(page, link) {
    const times = downloadTimes.get(page) ?? [];
    downloadTimes.set(page, times);
    if (times.length >= DOWNLOADS_PER_WINDOW) {
        const wait = times[times.length - DOWNLOADS_PER_WINDOW] + WINDOW_MS - Date.now();
        await new Promise((resolve) => setTimeout(resolve, Math.max(0, wait)));
    }
    times.push(Date.now());
    const [file] = await Promise.all([page.waitForEvent('download'), link.click()]);
    return { name: file.suggestedFilename(), bytes: readFileSync(await file.path()) };
}

// Reads a finished result as the page shows it.
function readResult(result) {
    return result.evaluate((section) => {
        const log = section.querySelector('[role="log"]');
        return {
            heading: section.querySelector('h2').textContent,
            status: section.querySelector('[role="status"]').textContent,
            log: log.textContent,
            segments: Array.from(log.children, (span) => ({ stream: span.className,
                text: span.textContent })),
            links: Array.from(section.querySelectorAll('a[download]'), (link) => ({
                name: link.getAttribute('download'), line: link.parentElement.textContent })),
            busyHistory: [...(section.busyHistory ?? []), section.getAttribute('aria-busy')],
        };
    });
}

const byteCount = (n) => `${n.toLocaleString('en')} bytes`;

// Checks one finished result against the command line's run on the image.
async function checkResult(page, result, { name, zip }, native) {
    const seen = await readResult(result);
    assert.equal(seen.heading, name);
    assert.deepEqual(seen.busyHistory, ['true', 'false'], 'aria-busy goes from true to false');

    const stream = (which) => seen.segments.filter((s) => s.stream === which)
        .map((s) => s.text).join('');
    assert.equal(stream('stderr'), shiftJis.decode(native.stderr), 'standard error');
    assert.equal(stream('stdout'), shiftJis.decode(native.stdout), 'standard output');
    assert.equal(seen.log, shiftJis.decode(native.combined), 'both streams in the order written');
    if (native.status === 0) {
        assert.doesNotMatch(seen.status, /exit status/);
    } else {
        assert.match(seen.status, new RegExp(`exit status ${native.status}\\.`));
    }

    if (native.files.length === 0) {
        assert.deepEqual(seen.links, [], 'no download and no zip when nothing was cut');
        assert.match(seen.status, /^No file was cut from this image\./);
        assert.match(seen.status, /recognises by the signature/);
        assert.match(seen.status, /whose letter there is A\./);
        assert.match(seen.status, native.combined.length === 0
            ? /It recognised no disk in this image\.$/
            : /The messages below name each disk that it recognised\.$/);
        return;
    }
    assert.equal(seen.status, `Cut ${native.files.length} files.`);
    assert.deepEqual(seen.links.map((link) => link.name).sort(),
        [...native.files.map((file) => file.name), zip].sort());
    assert.equal(seen.links.at(-1).name, zip, 'the zip comes after the files');

    for (const want of native.files) {
        const line = seen.links.find((link) => link.name === want.name).line;
        assert.equal(line, `${want.name} ${byteCount(want.bytes.length)}`);
        const got = await download(page, result.locator(`a[download="${want.name}"]`));
        assert.equal(got.name, want.name);
        assertSameBytes(got.bytes, want.bytes, `download ${want.name}`);
    }

    const archive = await download(page, result.locator(`a[download="${zip}"]`));
    assert.equal(archive.name, zip);
    assert.equal(seen.links.at(-1).line, `All files as ${zip} ${byteCount(archive.bytes.length)}`);
    const members = unzipSync(archive.bytes);
    assert.deepEqual(Object.keys(members).sort(), native.files.map((file) => file.name));
    for (const want of native.files) {
        assertSameBytes(Buffer.from(members[want.name]), want.bytes, `${zip} member ${want.name}`);
    }
}

const cases = imageCases();
const natives = new Map(cases.map(({ name, bytes }) => [name, runNative(name, bytes)]));
const sample = cases[0];

// The command line's run is the reference; make sure it says something.
test('the reference runs cut files from exactly the images that name a zip', () => {
    const cut = cases.filter(({ name }) => natives.get(name).files.length > 0);
    const named = cases.filter(({ zip }) => zip);
    assert.deepEqual(cut.map(({ name }) => name), named.map(({ name }) => name));
    assert.equal(cut.length, 4);
});

describe('served on 127.0.0.1', () => {
    let server;
    let browser;
    before(async () => {
        server = await serveSite();
        browser = await launchBrowser();
    });
    after(async () => {
        await browser?.close();
        await server?.close();
    });

    test('the file picker is a labelled <input type="file" multiple>', async () => {
        const { context, page } = await openPage(browser, server.url);
        const picker = page.getByLabel('Choose one or more D88 images');
        assert.equal(await picker.getAttribute('type'), 'file');
        assert.equal(await picker.getAttribute('multiple'), '');
        await page.keyboard.press('Tab');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'images',
            'the picker is the first thing the keyboard reaches');
        await context.close();
    });

    test('images chosen at once each give what the command line gives', LONG, async (t) => {
        server.asked.length = 0;
        const { context, page, requests, problems } = await openPage(browser, server.url);
        await page.setInputFiles('#images', cases.map(({ name, bytes }) => ({
            name, mimeType: 'application/octet-stream', buffer: bytes })));
        const results = await finishedResults(page, cases.length);
        for (const [i, image] of cases.entries()) {
            await t.test(`${image.name}: ${image.about}`, () =>
                checkResult(page, results.nth(i), image, natives.get(image.name)));
        }
        await t.test('each image runs once, in an instance of its own, from an empty directory',
            async () => {
                const runs = await page.evaluate(() => window.toolRuns);
                assert.deepEqual(runs, cases.map(({ name }) => ({ thisProgram: 'd88cut',
                    mainCalls: 1, args: [`/image/${name}`], workDir: ['.', '..'],
                    status: natives.get(name).status })));
            });
        await t.test('no request leaves the page, and nothing but the page is asked for', () => {
            const elsewhere = requests.filter((url) => url !== server.url
                && !url.startsWith(`blob:${server.origin}/`) && !url.startsWith('data:'));
            assert.deepEqual(elsewhere, []);
            assert.deepEqual(server.asked, ['/index.html']);
        });
        await t.test('no console error: the Content-Security-Policy was kept', () => {
            assert.deepEqual(problems, []);
        });
        await context.close();
    });

    test('a dropped image is cut like a chosen one', LONG, async () => {
        const { context, page, problems } = await openPage(browser, server.url);
        const dataTransfer = await page.evaluateHandle((base64) => {
            const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
            const transfer = new DataTransfer();
            transfer.items.add(new File([bytes], 'dropped.d88'));
            return transfer;
        }, sample.bytes.toString('base64'));
        await page.dispatchEvent('#drop', 'dragover', { dataTransfer });
        await page.dispatchEvent('#drop', 'drop', { dataTransfer });
        const results = await finishedResults(page, 1);
        await checkResult(page, results.first(), { name: 'dropped.d88', zip: 'dropped.zip' },
            natives.get(sample.name));
        assert.deepEqual(problems, []);
        await context.close();
    });

    test('a run that fails shows its messages and exit status, and no file', LONG, async () => {
        const { context, page } = await openPage(browser, server.url,
            { readOnly: true });
        await page.setInputFiles('#images', { name: sample.name,
            mimeType: 'application/octet-stream', buffer: sample.bytes });
        const results = await finishedResults(page, 1);
        const seen = await readResult(results.first());
        const recognised = (letter) => `Disk ${letter} を認識しました.\n`;
        const names = ['PROG',
            ...Array.from({ length: 12 }, (_, k) => `MUS${String(k).padStart(2, '0')}`)];
        const failed = (name) => `cutting ... ${name}\ncannot write ${name}: Permission denied\n`;
        assert.equal(seen.log, recognised('A') + names.map(failed).join('') + recognised('B'));
        assert.match(seen.status, /^No file was cut from this image\./);
        assert.match(seen.status, / d88cut ended with exit status 1\.$/);
        assert.deepEqual(seen.links, []);
        assert.deepEqual(seen.busyHistory, ['true', 'false']);
        await context.close();
    });

    test('at phone width nothing is wider than the screen', LONG, async () => {
        const { context, page } = await openPage(browser, server.url,
            { viewport: { width: 360, height: 740 }, isMobile: true });
        await page.setInputFiles('#images', cases.slice(0, 3).map(({ name, bytes }) => ({
            name, mimeType: 'application/octet-stream', buffer: bytes })));
        await finishedResults(page, 3);
        const widths = await page.evaluate(() => ({
            page: document.documentElement.scrollWidth, screen: window.innerWidth }));
        assert.ok(widths.page <= widths.screen, `page ${widths.page}px, screen ${widths.screen}px`);
        await context.close();
    });
});

describe('opened from disk as file://', () => {
    let browser;
    before(async () => {
        browser = await launchBrowser();
    });
    after(() => browser?.close());

    test('the sample gives what the command line gives; nothing else is read', LONG, async () => {
        const url = pathToFileURL(pageFile).href;
        const { context, page, requests, problems } = await openPage(browser, url,
            { viewport: { width: 900, height: 600 } });
        await page.setInputFiles('#images', { name: sample.name,
            mimeType: 'application/octet-stream', buffer: sample.bytes });
        const results = await finishedResults(page, 1);
        await checkResult(page, results.first(), sample, natives.get(sample.name));
        assert.deepEqual(requests.filter((r) => r !== url && !/^(blob|data):/.test(r)), []);
        assert.deepEqual(problems, []);
        // The picture of a finished result that the README shows.
        await page.screenshot({ path: join(buildWeb, 'web-page.png'), fullPage: true });
        await context.close();
    });
});
