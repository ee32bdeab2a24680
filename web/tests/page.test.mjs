// The page in Chromium, Firefox and WebKit, served and from file://, driven
// as a user drives it: choose or drop images, read the result, cancel, clear.
// Each result is compared with the command-line build's run on the same
// image: the messages decoded from Shift_JIS, every cut file and every zip
// member byte for byte.
//
//   node --test --test-reporter=tap web/tests/page.test.mjs
//   D88CUT_ENGINES=chromium node --test web/tests/page.test.mjs
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { unzipSync } from 'fflate';
import { buildWeb, engines, imageCases, imageFiles, launchBrowser, pageFile, runNative,
    serveSite, shiftJis } from './harness.mjs';

// Only against a hang; nothing here is timed.
const LONG = { timeout: 300_000 };
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'),
    'utf8');

// Installed in the page after it loads and before it runs anything. It notes
// what aria-busy and the page's status said, the Blob behind every object URL
// and which URLs were released, and amends the worker's code (made into a
// blob: URL only at the first run) so that each tool instance reports what
// main was given and what the working directory held. With readOnly the
// working directory loses its write permission first; an image whose name
// ends in spinOn keeps its worker busy for good after main, as a crafted
// image could, so that only Cancel ends it.
function hookPage({ readOnly = false, spinOn = '' } = {}) {
    window.toolRuns = [];
    window.unreadable = 0;
    window.announced = [];
    window.blobs = new Map();
    window.revoked = [];
    const NativeWorker = window.Worker;
    window.Worker = class extends NativeWorker {
        constructor(...args) {
            super(...args);
            this.addEventListener('message', ({ data }) => {
                if (data.type === 'probe') {
                    window.toolRuns.push(data.run);
                } else if (data.type === 'unreadable') {
                    window.unreadable += 1;
                }
            });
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
    new MutationObserver((records) => {
        for (const record of records) {
            if (record.type === 'attributes') {
                const history = record.target.busyHistory ?? [];
                history.push(record.oldValue);
                record.target.busyHistory = history;
            } else if (record.target.id === 'announce' && record.target.textContent) {
                window.announced.push({ text: record.target.textContent,
                    busy: Array.from(document.querySelectorAll('[aria-busy="true"]'),
                        (node) => node.querySelector('h2').textContent) });
            }
        }
    }).observe(document.body, { subtree: true, childList: true, attributes: true,
        attributeFilter: ['aria-busy'], attributeOldValue: true });

    /* global createD88cut: writable */
    const probe = (options) => {
        const factory = createD88cut;
        createD88cut = async (settings) => {
            const tool = await factory(settings);
            const callMain = tool.callMain;
            tool.callMain = (args) => {
                const run = { thisProgram: settings.thisProgram, args,
                    workDir: tool.FS.readdir('.') };
                if (options.readOnly) {
                    tool.FS.chmod('.', 0o555);
                }
                run.status = callMain(args);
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
        += `\n;(${probe})(${JSON.stringify({ readOnly, spinOn })});\n`;
}

async function openPage(browser, url, { hooks, ...view } = {}) {
    const page = await browser.newPage(view);
    await page.goto(url);
    await page.evaluate(hookPage, hooks ?? {});
    return page;
}

// Waits until the page shows `count` results and all of them are done.
async function finishedResults(page, count) {
    await page.waitFor((n) => {
        const results = document.querySelectorAll('#results > [aria-busy]');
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

// Reads result `index` as the page shows it. The message box's text is read
// without the English glosses the page adds after Japanese lines.
function readResult(page, index) {
    return page.evaluate((i) => {
        const section = document.querySelectorAll('#results > section')[i];
        const log = section.querySelector('pre.log');
        const plain = (node) => Array.from(node.childNodes, (child) =>
            (child.nodeType === Node.ELEMENT_NODE && child.classList.contains('gloss')
                ? '' : child.textContent)).join('');
        const liveInside = section.querySelectorAll('[role="log"], [role="status"], [aria-live]');
        return {
            heading: section.querySelector('h2').textContent,
            status: section.querySelector('p.status').textContent,
            log: Array.from(log.children, plain).join(''),
            segments: Array.from(log.children, (line) => ({ stream: line.className,
                text: plain(line) })),
            japanese: Array.from(log.querySelectorAll('[lang]'), (node) => ({
                lang: node.getAttribute('lang'), text: node.textContent,
                gloss: node.nextElementSibling?.textContent ?? null })),
            liveRegions: liveInside.length,
            cancelButtons: section.querySelectorAll('button').length,
            links: Array.from(section.querySelectorAll('a[download]'), (link) => ({
                name: link.getAttribute('download'), line: link.parentElement.textContent,
                href: link.href })),
            busyHistory: [...(section.busyHistory ?? []), section.getAttribute('aria-busy')],
        };
    }, index);
}

// The bytes behind a download link: the Blob the page made for it, read in
// the page. The three engines hand a clicked download to their drivers in
// three different ways; what the link offers is this Blob.
async function linkBytes(page, href) {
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

const byteCount = (n) => `${n.toLocaleString('en')} bytes`;

// What the status says when nothing was cut, by what the image holds.
const nothingCutReasons = {
    'ディスクB.d88': /: it holds disk B of the set, and the files are on disk A\. Add the image that holds disk A\.$/,
    'unrecognised.d88': /: it holds 3 D88 disks, but none of them is a disk of this set/,
    'readme.txt': /: it is not a D88 image; no disk was found in it\.$/,
    'picture.png': /: it is not a D88 image; no disk was found in it\.$/,
    'empty.d88': /: the file is empty\.$/,
};

// Checks one finished result against the command line's run on the image.
async function checkResult(page, index, { name, zip }, native) {
    const seen = await readResult(page, index);
    assert.equal(seen.heading, name);
    assert.deepEqual(seen.busyHistory, ['true', 'false'], 'aria-busy goes from true to false');
    assert.equal(seen.liveRegions, 0, 'the result holds no live region of its own');
    assert.equal(seen.cancelButtons, 0, 'Cancel is gone once the run is done');

    const stream = (which) => seen.segments.filter((s) => s.stream === which)
        .map((s) => s.text).join('');
    assert.equal(stream('stderr'), shiftJis.decode(native.stderr), 'standard error');
    assert.equal(stream('stdout'), shiftJis.decode(native.stdout), 'standard output');
    assert.equal(seen.log, shiftJis.decode(native.combined), 'both streams in the order written');
    const recognised = [...shiftJis.decode(native.combined).matchAll(/^Disk (.) を認識しました\.$/gm)];
    assert.deepEqual(seen.japanese, recognised.map(([line, letter]) => ({ lang: 'ja', text: line,
        gloss: ` (disk ${letter} recognised)` })), 'Japanese lines carry lang="ja" and a gloss');
    if (native.status === 0) {
        assert.doesNotMatch(seen.status, /exit status/);
    } else {
        assert.match(seen.status, new RegExp(`exit status ${native.status}\\.`));
    }

    if (native.files.length === 0) {
        assert.deepEqual(seen.links, [], 'no download and no zip when nothing was cut');
        assert.match(seen.status, /^Nothing was cut from this image: /);
        assert.match(seen.status, nothingCutReasons[name]);
        return;
    }
    assert.equal(seen.status, `Cut ${native.files.length} files.`);
    assert.deepEqual(seen.links.slice(0, -1).map((link) => link.name).sort(),
        native.files.map((file) => file.name), 'the files');
    assert.equal(seen.links.at(-1).name, zip, 'the zip comes after the files');
    for (const want of native.files) {
        const link = seen.links.find(({ name: offered }) => offered === want.name);
        assert.equal(link.line, `${want.name} ${byteCount(want.bytes.length)}`);
        assertSameBytes(await linkBytes(page, link.href), want.bytes, `download ${want.name}`);
    }
    const archive = await linkBytes(page, seen.links.at(-1).href);
    assert.equal(seen.links.at(-1).line, `All files as ${zip} ${byteCount(archive.length)}`);
    const members = unzipSync(archive);
    assert.deepEqual(Object.keys(members).sort(), native.files.map((file) => file.name));
    for (const want of native.files) {
        assertSameBytes(Buffer.from(members[want.name]), want.bytes, `${zip} member ${want.name}`);
    }
}

// axe-core's WCAG 2.1 A and AA rules on the page as it stands. The engine's
// driver runs the script, so the page's policy does not apply to it.
async function axeViolations(page) {
    if (!(await page.evaluate(() => Boolean(window.axe)))) {
        await page.runScript(axeSource);
    }
    return page.evaluate(async () => {
        const results = await window.axe.run(document, { runOnly: { type: 'tag',
            values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] } });
        return results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`);
    });
}

const cases = imageCases();
const natives = new Map(cases.map(({ name, bytes }) => [name, runNative(name, bytes)]));
const sample = cases[0];
const caseFiles = imageFiles(cases);
after(() => caseFiles.remove());
const pathOf = (name) => caseFiles.paths[cases.findIndex((image) => image.name === name)];

// The command line's run is the reference; make sure it says something.
test('the reference runs cut files from exactly the images that name a zip', () => {
    const cut = cases.filter(({ name }) => natives.get(name).files.length > 0);
    const named = cases.filter(({ zip }) => zip);
    assert.deepEqual(cut.map(({ name }) => name), named.map(({ name }) => name));
    assert.equal(cut.length, 4);
    assert.deepEqual(cases.filter(({ zip }) => !zip).map(({ name }) => name).sort(),
        Object.keys(nothingCutReasons).sort());
});

for (const engine of engines) {
    describe(`${engine}, served on 127.0.0.1`, () => {
        let server;
        let browser;
        before(async () => {
            server = await serveSite();
            browser = await launchBrowser(engine);
        });
        after(async () => {
            await browser?.close();
            await server?.close();
        });

        test('the file picker is a labelled <input type="file" multiple>', LONG, async () => {
            const page = await openPage(browser, server.url);
            const picker = await page.evaluate(() => {
                const input = document.getElementById('images');
                return { type: input.type, multiple: input.multiple, accept: input.accept,
                    label: input.labels[0].textContent };
            });
            assert.deepEqual(picker, { type: 'file', multiple: true, accept: '.d88,.d77,.88d',
                label: 'Choose one or more D88 images' });
            await page.pressTab();
            assert.equal(await page.evaluate(() => document.activeElement.id), 'images',
                'the picker is the first thing the keyboard reaches');
            await page.close();
        });

        test('images chosen at once each give what the command line gives', LONG, async (t) => {
            server.asked.length = 0;
            const page = await openPage(browser, server.url);
            await page.setFiles('#images', caseFiles.paths);
            assert.equal(await page.evaluate(() => document.activeElement.id), 'result-1',
                'focus moves to the first new result');
            await finishedResults(page, cases.length);
            for (const [i, image] of cases.entries()) {
                await t.test(`${image.name}: ${image.about}`, () =>
                    checkResult(page, i, image, natives.get(image.name)));
            }
            await t.test('each image runs once, in an instance of its own, from an empty folder',
                async () => {
                    const runs = await page.evaluate(() => window.toolRuns);
                    assert.deepEqual(runs, cases.map(({ name }) => ({ thisProgram: 'd88cut',
                        args: [`/image/${name}`], workDir: ['.', '..'],
                        status: natives.get(name).status })));
                });
            await t.test('the page status says one line per image, once it is done', async () => {
                const announced = await page.evaluate(() => window.announced);
                assert.deepEqual(announced.map(({ text }) => text), cases.map(({ name }) => {
                    const count = natives.get(name).files.length;
                    return `${name}: ${count ? `${count} files cut` : 'nothing cut'}`;
                }));
                for (const [i, { busy }] of announced.entries()) {
                    assert.ok(!busy.includes(cases[i].name), `${cases[i].name} no longer busy`);
                }
            });
            await t.test('the worker read every File in place', async () => {
                assert.equal(await page.evaluate(() => window.unreadable), 0);
            });
            await t.test('nothing but the page is asked for; no console error', () => {
                assert.deepEqual(server.asked, ['/index.html']);
                assert.deepEqual(page.problems, []);
            });
            await page.close();
        });

        test('an image dropped beside the zone is cut like a chosen one', LONG, async () => {
            const page = await openPage(browser, server.url);
            await page.evaluate((base64) => {
                const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
                const transfer = new DataTransfer();
                transfer.items.add(new File([bytes], 'dropped.d88'));
                const target = document.querySelector('h1');
                for (const type of ['dragover', 'drop']) {
                    target.dispatchEvent(new DragEvent(type, { dataTransfer: transfer,
                        bubbles: true, cancelable: true }));
                }
            }, sample.bytes.toString('base64'));
            await finishedResults(page, 1);
            await checkResult(page, 0, { name: 'dropped.d88', zip: 'dropped.zip' },
                natives.get(sample.name));
            assert.deepEqual(page.problems, []);
            await page.close();
        });

        test('a run that fails shows its messages and exit status, and no file', LONG, async () => {
            const page = await openPage(browser, server.url, { hooks: { readOnly: true } });
            await page.setFiles('#images', [pathOf(sample.name)]);
            await finishedResults(page, 1);
            const seen = await readResult(page, 0);
            const recognised = (letter) => `Disk ${letter} を認識しました.\n`;
            const names = ['PROG',
                ...Array.from({ length: 12 }, (_, k) => `MUS${String(k).padStart(2, '0')}`)];
            const failed = (name) => `cutting ... ${name}\ncannot write ${name}: Permission denied\n`;
            assert.equal(seen.log, recognised('A') + names.map(failed).join('') + recognised('B'));
            assert.equal(seen.status, 'Nothing was cut from this image: disk A was recognised, '
                + 'but its files could not be cut; the messages below say why. '
                + 'd88cut ended with exit status 1.');
            assert.deepEqual(seen.links, []);
            assert.deepEqual(seen.busyHistory, ['true', 'false']);
            await page.close();
        });

        test('a busy run shows its lines, the page still answers, Cancel ends it', LONG,
            async (t) => {
                const page = await openPage(browser, server.url,
                    { hooks: { spinOn: 'busy.d88' } });
                const busy = imageFiles([{ name: 'busy.d88', bytes: sample.bytes }]);
                await page.setFiles('#images',
                    [busy.paths[0], pathOf('two sets.d88'), pathOf(sample.name)]);
                // The tool's lines arrive while the worker is still busy.
                await page.waitFor(() => document.querySelector('#results pre').textContent
                    .includes('Disk B'));
                const during = await readResult(page, 0);
                assert.equal(during.status, 'Cutting…');
                assert.equal(during.busyHistory.at(-1), 'true');
                assert.equal(during.log, shiftJis.decode(natives.get(sample.name).combined));

                // A script call and a click, answered while the run goes on.
                const asked = Date.now();
                await page.evaluate(() => {
                    window.clicks = 0;
                    document.querySelector('h1').addEventListener('click', () => {
                        window.clicks += 1;
                    });
                });
                const scriptMs = Date.now() - asked;
                const clicked = Date.now();
                await page.click('h1');
                const clickMs = Date.now() - clicked;
                assert.equal(await page.evaluate(() => window.clicks), 1);
                assert.equal((await readResult(page, 0)).busyHistory.at(-1), 'true',
                    'the run was still going');
                assert.deepEqual(await axeViolations(page), [], 'axe-core while it runs');

                // An image still waiting is cancelled before it starts.
                await page.click('#results > section:nth-child(2) .cancel');
                const waiting = await readResult(page, 1);
                assert.equal(waiting.status, 'Cancelled before it ran; no file was cut.');
                assert.deepEqual(waiting.busyHistory, ['true', 'false']);

                const cancelled = Date.now();
                await page.click('#results .cancel');
                await page.waitFor(() => document.querySelector('#results > section')
                    .getAttribute('aria-busy') === 'false');
                const cancelMs = Date.now() - cancelled;
                t.diagnostic(`${engine}: script call ${scriptMs} ms, click ${clickMs} ms, `
                    + `Cancel to a finished result ${cancelMs} ms (driver round trips included)`);
                const seen = await readResult(page, 0);
                assert.equal(seen.status, 'Cancelled: the run was stopped, and no file was kept.');
                assert.deepEqual(seen.links, []);
                await finishedResults(page, 3);
                await checkResult(page, 2, sample, natives.get(sample.name));
                assert.deepEqual((await page.evaluate(() => window.announced))
                    .map(({ text }) => text), ['two sets.d88: cancelled', 'busy.d88: cancelled',
                    'sample.d88: 13 files cut']);
                assert.equal((await page.evaluate(() => window.toolRuns)).length, 2,
                    'the image cancelled while waiting never ran');
                busy.remove();
                await page.close();
            });

        test('Clear results empties the list and releases every download', LONG, async () => {
            const page = await openPage(browser, server.url);
            await page.setFiles('#images', [pathOf(sample.name), pathOf('two sets.d88')]);
            await finishedResults(page, 2);
            const links = await page.evaluate(() =>
                Array.from(document.querySelectorAll('a[download]'), (link) => link.href));
            assert.equal(links.length, 28);
            await page.click('#clear');
            const after = await page.evaluate(() => ({ results: document.getElementById('results')
                .children.length, revoked: window.revoked, focus: document.activeElement.id,
            clearShown: !document.getElementById('clear').hidden }));
            assert.deepEqual(after, { results: 0, revoked: links, focus: 'images',
                clearShown: false });
            await page.close();
        });

        test('at 320 px a long name scrolls nothing sideways', LONG, async () => {
            const page = await openPage(browser, server.url,
                { width: 320, height: 700, isMobile: true });
            const long = imageFiles([{ name: `${'ロングネーム'.repeat(4)}${'x'.repeat(90)}.d88`,
                bytes: sample.bytes }]);
            await page.setFiles('#images', long.paths);
            await finishedResults(page, 1);
            const widths = await page.evaluate(() => ({
                page: document.documentElement.scrollWidth,
                screen: document.documentElement.clientWidth }));
            assert.ok(widths.page <= widths.screen,
                `page ${widths.page}px, screen ${widths.screen}px`);
            long.remove();
            await page.close();
        });
    });

    for (const dark of [false, true]) {
        describe(`${engine}, axe-core, ${dark ? 'dark' : 'light'} mode`, () => {
            let server;
            let browser;
            before(async () => {
                server = await serveSite();
                browser = await launchBrowser(engine, { dark });
            });
            after(async () => {
                await browser?.close();
                await server?.close();
            });

            for (const name of ['sample.d88', 'unrecognised.d88', 'readme.txt']) {
                test(`no WCAG 2.1 A or AA violation before and after ${name}`, LONG, async () => {
                    const page = await openPage(browser, server.url);
                    try {
                        const scheme = await page.evaluate(() =>
                            matchMedia('(prefers-color-scheme: dark)').matches);
                        assert.equal(scheme, dark, 'the page sees the colour scheme asked for');
                        assert.deepEqual(await axeViolations(page), [], 'before the run');
                        await page.setFiles('#images', [pathOf(name)]);
                        await finishedResults(page, 1);
                        assert.deepEqual(await axeViolations(page), [], 'after the run');
                    } finally {
                        await page.close();
                    }
                });
            }
        });
    }

    describe(`${engine}, opened from disk as file://`, () => {
        let browser;
        before(async () => {
            browser = await launchBrowser(engine);
        });
        after(() => browser?.close());

        // WebKitGTK's worker cannot read a File of a page from file://
        // (NotReadableError); there the page reads it itself and hands the bytes
        // over. Chromium's and Firefox's workers read it in place.
        test('the sample gives what the command line gives', LONG, async () => {
            const url = pathToFileURL(pageFile).href;
            const page = await openPage(browser, url, { width: 900, height: 600 });
            await page.setFiles('#images', [pathOf(sample.name)]);
            await finishedResults(page, 1);
            await checkResult(page, 0, sample, natives.get(sample.name));
            assert.equal(await page.evaluate(() => window.unreadable), engine === 'webkit' ? 1 : 0,
                'the File was handed over as bytes only where the worker could not read it');
            assert.deepEqual(page.problems, []);
            if (engine === 'chromium') {
                // The picture of a finished result that the README shows.
                await page.screenshot(join(buildWeb, 'web-page.png'));
            }
            await page.close();
        });
    });
}
