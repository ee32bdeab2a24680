// What the browser tests and the measurement share: where the builds are, the
// images given to the page, the command-line tool's run on the same image, a
// static server for the site and the three browser engines.
import { spawn, spawnSync } from 'node:child_process';
import { closeSync, existsSync, mkdirSync, mkdtempSync, openSync, readFileSync, readdirSync,
    rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createConnection, createServer as createNetServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { Builder, By, Key } from 'selenium-webdriver';

const root = fileURLToPath(new URL('../..', import.meta.url));
// The command line's build (the default preset's, or the one D88CUT_NATIVE_BUILD
// names: the web-checks workflow's tests build their own) and the web preset's.
const nativeBuild = process.env.D88CUT_NATIVE_BUILD ?? join(root, 'build');
export const nativeTool = join(nativeBuild, 'd88cut');
const mksample = join(nativeBuild, 'tests', 'mksample');
// D88CUT_BUILD_WEB names another web build, for a run beside a rebuild.
export const buildWeb = process.env.D88CUT_BUILD_WEB ?? join(root, 'build-web');
export const siteDir = join(buildWeb, 'site');
export const pageFile = join(siteDir, 'index.html');

for (const path of [nativeTool, mksample, pageFile]) {
    if (!existsSync(path)) {
        throw new Error(`${path} is missing: build it with the default and web presets first`);
    }
}

export const shiftJis = new TextDecoder('shift_jis');

function withTempDir(use) {
    const dir = mkdtempSync(join(tmpdir(), 'd88cut-web-'));
    try {
        return use(dir);
    } finally {
        rmSync(dir, { recursive: true, force: true });
    }
}

export function sampleImage(flags = []) {
    return withTempDir((dir) => {
        const path = join(dir, 'sample.d88');
        const made = spawnSync(mksample, [...flags, path]);
        if (made.status !== 0) {
            throw new Error(`mksample failed: ${made.stderr}`);
        }
        return readFileSync(path);
    });
}

// A disk A whose files stop at a track it lacks, a damaged, a missing and a
// renumbered sector (mksample --stops).
export const stoppingImage = () => sampleImage(['--stops']);

// The files the tool cuts from disk A, in the product's order, each with its
// size, as mksample has them from the product's table.
export function productFiles() {
    const asked = (args) => {
        const made = spawnSync(mksample, args, { encoding: 'utf8' });
        if (made.status !== 0) {
            throw new Error(`mksample ${args.join(' ')} failed: ${made.stderr}`);
        }
        return made.stdout;
    };
    return asked(['--names']).split('\n').filter(Boolean).map((name) => ({ name,
        size: Number(asked(['--size', name])) }));
}

// A line of the tool as it writes it, in its Shift_JIS, decoded: the line of
// a recognised disk of that letter, or the "cutting" lines of disk A.
export function toolMessage(...which) {
    const made = spawnSync(mksample, ['--message', ...which]);
    if (made.status !== 0) {
        throw new Error(`mksample --message ${which.join(' ')} failed: ${made.stderr}`);
    }
    return shiftJis.decode(made.stdout);
}

// The image with the first byte of its first `count` signatures changed, so
// that those disks are no longer recognised.
function withoutSignatures(image, count) {
    const signature = Buffer.from(':borquinPC-88SR', 'latin1');
    const patched = Buffer.from(image);
    let at = -1;
    for (let i = 0; i < count; ++i) {
        at = patched.indexOf(signature, at + 1);
        if (at < 0) {
            throw new Error(`the image holds fewer than ${count} signatures`);
        }
        patched[at] = 0x3f;
    }
    return patched;
}

// A file that begins as a PNG does and is longer than a disk header: the
// reader finds disks in it, but none with the sector the tool reads.
function pictureLike() {
    const bytes = Buffer.alloc(4096);
    Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex').copy(bytes);
    for (let i = 16; i < bytes.length; ++i) {
        bytes[i] = (i * 151 + 7) & 0xff;
    }
    return bytes;
}

// A disk header alone, 688 bytes, that says the disk is 688 bytes long: a
// D88 disk with no track, as an unformatted disk is kept.
function unformattedDisk() {
    const bytes = Buffer.alloc(688);
    bytes.write('BLANK', 0, 'latin1');
    bytes.writeUInt32LE(688, 0x1c);
    return bytes;
}

// An image that mkimage64 makes, by its flag; without one, its 64 full disks.
const mkimage64 = join(nativeBuild, 'bench', 'mkimage64');
export function benchImage(flag) {
    return withTempDir((dir) => {
        const path = join(dir, 'image.d88');
        const made = spawnSync(mkimage64, flag ? [flag, path] : [path]);
        if (made.status !== 0) {
            throw new Error(`mkimage64 ${flag} failed: ${made.stderr}`);
        }
        return readFileSync(path);
    });
}

// The images given to the page, each with what it shows about the page and,
// where the tool cuts files from it, the name of the zip the page offers.
export function imageCases() {
    const sample = sampleImage();
    return [
        { name: 'sample.d88', bytes: sample, zip: 'sample.zip',
            about: 'disks A and B and an unrelated one' },
        { name: 'two sets.d88', bytes: Buffer.concat([sample, sample]), zip: 'two sets.zip',
            about: 'six disks, two of them A: the second cut replaces the first' },
        { name: 'PROG', bytes: sample, zip: 'PROG.zip',
            about: 'the sample under the name of a file it holds, without an extension' },
        { name: 'ディスクB.d88', bytes: withoutSignatures(sample, 1),
            about: 'disk B recognised, nothing cut' },
        { name: 'unrecognised.d88', bytes: withoutSignatures(sample, 2),
            about: 'no disk recognised' },
        { name: 'readme.txt', bytes: Buffer.from('Not a disk image, only text.\n'),
            about: 'not an image' },
        { name: 'empty.d88', bytes: Buffer.alloc(0), about: 'an empty file' },
        { name: 'picture.png', bytes: pictureLike(), about: 'a PNG, longer than a disk header' },
        { name: 'padded.d88', bytes: Buffer.concat([sample, Buffer.alloc(24 << 20)]),
            zip: 'padded.zip',
            about: 'the sample and 24 MiB of zero bytes after it' },
        { name: 'unformatted.d88', bytes: unformattedDisk(),
            about: 'a D88 disk with no track: no identification sector to read' },
        { name: 'million.d88', bytes: benchImage('--million'),
            about: 'disks whose walks end before the identification sector' },
    ];
}

// Runs the command-line build as a user would, from an empty directory, on
// the image beside it. A second run with standard output line-buffered and
// both streams in one file gives the order in which the tool wrote its lines.
export function runNative(name, bytes) {
    return withTempDir((dir) => {
        const image = join(dir, name);
        writeFileSync(image, bytes);
        const work = join(dir, 'work');
        mkdirSync(work);
        const run = spawnSync(nativeTool, [image], { cwd: work });
        const files = readdirSync(work).sort().map((file) => ({
            name: file, bytes: readFileSync(join(work, file)),
        }));

        const again = join(dir, 'again');
        mkdirSync(again);
        const combinedPath = join(dir, 'combined');
        const fd = openSync(combinedPath, 'w');
        try {
            spawnSync('stdbuf', ['-oL', nativeTool, image],
                { cwd: again, stdio: ['ignore', fd, fd] });
        } finally {
            closeSync(fd);
        }
        return { status: run.status, stdout: run.stdout, stderr: run.stderr,
            combined: readFileSync(combinedPath), files };
    });
}

const contentTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.webmanifest': 'application/manifest+json',
    '.svg': 'image/svg+xml',
};

// Serves the site (or another build's, from its folder) on 127.0.0.1 and
// notes every path asked for; stop() makes it drop every request, as a server
// gone away would, until resume().
export async function serveSite(site = siteDir) {
    const asked = [];
    let stopped = false;
    const server = createServer((request, response) => {
        const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
        asked.push(path);
        const file = normalize(join(site, path === '/' ? 'index.html' : path));
        const type = contentTypes[file.slice(file.lastIndexOf('.'))];
        if (stopped) {
            request.socket.destroy();
            return;
        }
        if (!file.startsWith(site + sep) || !existsSync(file) || !type) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { 'Content-Type': type });
        response.end(readFileSync(file));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const origin = `http://127.0.0.1:${server.address().port}`;
    return { origin, url: `${origin}/index.html`, asked,
        stop: () => {
            stopped = true;
        },
        resume: () => {
            stopped = false;
        },
        close: () => new Promise((resolve) => {
            server.closeAllConnections?.();
            server.close(resolve);
        }) };
}

// The three engines, each as Debian installs it: Chromium and Firefox ESR
// driven by puppeteer-core (CDP and WebDriver BiDi), WebKitGTK's MiniBrowser
// through WebKitWebDriver and selenium-webdriver. D88CUT_ENGINES picks some.
export const engines = (process.env.D88CUT_ENGINES ?? 'chromium,firefox,webkit').split(',');

// No engine may reach the network: these turn off what would call home.
const chromiumArgs = ['--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run', '--disable-quic', '--disable-breakpad',
    '--disable-features=Translate,OptimizationHints,MediaRouter'];
const firefoxPrefs = {
    'network.captive-portal-service.enabled': false,
    'network.connectivity-service.enabled': false,
    'browser.safebrowsing.malware.enabled': false,
    'browser.safebrowsing.phishing.enabled': false,
    'app.update.enabled': false,
    'datareporting.policy.dataSubmissionEnabled': false,
    'toolkit.telemetry.enabled': false,
    'network.dns.disablePrefetch': true,
    'network.prefetch-next': false,
};
const miniBrowser = process.env.MINIBROWSER
    ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// Longer than anything the page does here takes; only against a hang.
const WAIT_MS = 120_000;

// A page of one engine, with the few things the tests ask of it.
class PuppeteerPage {
    constructor(page, context, problems) {
        this.page = page;
        this.context = context;
        this.problems = problems;
    }

    async goto(url) {
        await this.page.goto(url);
    }

    evaluate(fn, ...args) {
        return this.page.evaluate(fn, ...args);
    }

    // A script's text, run by the driver: not subject to the page's policy.
    async runScript(source) {
        await this.page.evaluate(source);
    }

    async waitFor(fn, ...args) {
        await this.page.waitForFunction(fn, { timeout: WAIT_MS, polling: 50 }, ...args);
    }

    async setFiles(selector, paths) {
        await (await this.page.$(selector)).uploadFile(...paths);
    }

    async click(selector) {
        await this.page.click(selector);
    }

    async hover(selector) {
        await this.page.hover(selector);
    }

    async pressTab() {
        await this.page.keyboard.press('Tab');
    }

    async pressKey(name) {
        await this.page.keyboard.press(name === 'Space' ? ' ' : name);
    }

    screenshot(path) {
        return this.page.screenshot({ path, fullPage: true });
    }

    // Drops files and folders of this machine on the page, as a file manager
    // does: Chromium's drag events (CDP) carry their paths.
    async dropPaths(paths) {
        const client = await this.page.createCDPSession();
        const data = { items: [], files: paths, dragOperationsMask: 1 };
        for (const type of ['dragEnter', 'dragOver', 'drop']) {
            await client.send('Input.dispatchDragEvent', { type, x: 20, y: 20, data });
        }
        await client.detach();
    }

    close() {
        return this.context.close();
    }
}

// A browser that went away leaves its driver waiting for good: a call that
// takes longer than any should fails instead, naming what it asked.
function answered(call, what) {
    let timer;
    return Promise.race([
        call,
        new Promise((_, reject) => {
            timer = setTimeout(() => {
                // The message stays as it is: the CI script looks for it.
                console.error(`# no answer in ${WAIT_MS} ms to ${what}`);
                reject(new Error('the browser stopped answering'));
            }, WAIT_MS);
        }),
    ]).finally(() => clearTimeout(timer));
}

class SeleniumPage {
    constructor(driver) {
        this.driver = driver;
        // WebKitWebDriver gives no console log.
        this.problems = [];
    }

    // WebKitWebDriver may answer while the document is still loading (seen
    // from file://), before the page's script has run: wait for its end.
    async goto(url) {
        await answered(this.driver.get(url), `get ${url}`);
        await this.waitFor(() => document.readyState === 'complete');
    }

    evaluate(fn, ...args) {
        return answered(
            this.driver.executeScript(`return (${fn}).apply(null, arguments);`, ...args),
            `a script: ${String(fn).slice(0, 80)}`);
    }

    async runScript(source) {
        await answered(this.driver.executeScript(source), 'a script');
    }

    async waitFor(fn, ...args) {
        const deadline = Date.now() + WAIT_MS;
        while (!(await this.evaluate(fn, ...args))) {
            if (Date.now() > deadline) {
                throw new Error(`waited ${WAIT_MS} ms for the page in vain`);
            }
            await new Promise((resolve) => setTimeout(resolve, 50));
        }
    }

    async setFiles(selector, paths) {
        await answered(this.driver.findElement(By.css(selector)).sendKeys(paths.join('\n')),
            `files for ${selector}`);
    }

    async click(selector) {
        await answered(this.driver.findElement(By.css(selector)).click(), `a click on ${selector}`);
    }

    async hover(selector) {
        const origin = await answered(this.driver.findElement(By.css(selector)), selector);
        await answered(this.driver.actions().move({ origin }).perform(),
            `the pointer over ${selector}`);
    }

    async pressTab() {
        await answered(this.driver.actions().sendKeys(Key.TAB).perform(), 'Tab');
    }

    async pressKey(name) {
        const keys = { Enter: Key.ENTER, Space: Key.SPACE, Tab: Key.TAB,
            ArrowDown: Key.ARROW_DOWN, ArrowRight: Key.ARROW_RIGHT, End: Key.END };
        await answered(this.driver.actions().sendKeys(keys[name]).perform(), name);
    }

    async screenshot(path) {
        writeFileSync(path, Buffer.from(await answered(this.driver.takeScreenshot(), 'a screenshot'),
            'base64'));
    }

    close() {
        return answered(this.driver.quit(), 'quit');
    }
}

// The pages a browser has open, so that a test that failed half-way leaves
// none to the next (WebKitWebDriver runs one browser at a time).
function pageKeeper() {
    const open = new Set();
    return {
        keep(page) {
            const close = page.close.bind(page);
            page.close = () => {
                open.delete(page);
                return close();
            };
            open.add(page);
            return page;
        },
        closeAll: () => Promise.all(Array.from(open, (page) => page.close())),
    };
}

// The Japanese locale, compiled once into a folder of this process's own
// (LOCPATH), so that WebKitGTK prefers Japanese whatever the machine has;
// it needs only the locales' sources (Debian's locales package).
let japaneseLocale;
function japaneseLocalePath() {
    if (!japaneseLocale) {
        const dir = mkdtempSync(join(tmpdir(), 'd88cut-locale-'));
        process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
        const made = spawnSync('localedef', ['-i', 'ja_JP', '-f', 'UTF-8', join(dir, 'ja_JP.UTF-8')]);
        if (!existsSync(join(dir, 'ja_JP.UTF-8', 'LC_CTYPE'))) {
            throw new Error(`localedef could not make ja_JP.UTF-8: ${made.stderr}`);
        }
        japaneseLocale = dir;
    }
    return japaneseLocale;
}

// A port below the range the system hands out by itself (bind to 0, and
// the local end of every outgoing connection), so that no other program can
// take it between the check and its use: a MiniBrowser whose port is taken
// runs on without its automation server, and its driver waits for good.
let nextOwnPort = 20000 + (process.pid % 1000) * 12;
async function ownPort() {
    for (;;) {
        const port = nextOwnPort;
        nextOwnPort = nextOwnPort >= 32000 ? 20000 : nextOwnPort + 1;
        const server = createNetServer();
        const free = await new Promise((resolve) => {
            server.once('error', () => resolve(false));
            server.listen(port, '127.0.0.1', () => resolve(true));
        });
        if (free) {
            await new Promise((resolve) => server.close(resolve));
            return port;
        }
    }
}

// Resolves once something listens on the port, or throws once the process
// has ended or the wait is over.
async function listening(port, child, what) {
    const until = Date.now() + WAIT_MS;
    for (;;) {
        if (child.exitCode !== null || child.signalCode !== null) {
            throw new Error(`${what} ended (${child.exitCode ?? child.signalCode}) before it `
                + `listened${child.said ? `, saying: ${child.said.trim()}` : ''}`);
        }
        const up = await new Promise((resolve) => {
            const socket = createConnection({ port, host: '127.0.0.1' }, () => {
                socket.destroy();
                resolve(true);
            });
            socket.once('error', () => resolve(false));
        });
        if (up) {
            return;
        }
        if (Date.now() > until) {
            throw new Error(`${what} did not listen on port ${port} in ${WAIT_MS} ms`);
        }
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
}

// Each page is a MiniBrowser of its own, started here on a port of our
// choosing, and a WebKitWebDriver aimed at it. WebKitGTK needs a display:
// tests/with_display.sh gives one.
async function launchWebKit({ dark, lang }) {
    const env = { ...process.env };
    if (dark) {
        env.GTK_THEME = 'Adwaita:dark';
    }
    // WebKitGTK takes the language from the locale.
    delete env.LC_ALL;
    delete env.LC_MESSAGES;
    env.LANGUAGE = lang;
    env.LANG = lang === 'ja' ? 'ja_JP.UTF-8' : 'C.UTF-8';
    if (lang === 'ja') {
        env.LOCPATH = japaneseLocalePath();
    }
    const pages = pageKeeper();
    const children = new Set();
    let lastBrowser = null;
    // The end of what each says on stderr, for the error when it ends early.
    const start = (command, args, childEnv) => {
        const child = spawn(command, args, { stdio: ['ignore', 'ignore', 'pipe'], env: childEnv });
        child.said = '';
        child.stderr.setEncoding('utf8');
        child.stderr.on('data', (text) => {
            child.said = (child.said + text).slice(-1000);
        });
        children.add(child);
        child.on('exit', () => children.delete(child));
        return child;
    };
    return {
        engine: 'webkit',
        // The newest page's MiniBrowser, whose processes are its own.
        get pid() {
            return lastBrowser?.pid;
        },
        async newPage({ width = 1000, height = 800 } = {}) {
            const browserPort = await ownPort();
            const browser = start(miniBrowser, ['--automation'],
                { ...env, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${browserPort}` });
            lastBrowser = browser;
            const driverPort = await ownPort();
            const driverProcess = start(process.env.WEBKITWEBDRIVER ?? 'WebKitWebDriver',
                [`--port=${driverPort}`, `--target=127.0.0.1:${browserPort}`], env);
            const ended = () => {
                browser.kill();
                driverProcess.kill();
            };
            let page;
            try {
                await listening(browserPort, browser, 'MiniBrowser');
                await listening(driverPort, driverProcess, 'WebKitWebDriver');
                const driver = await answered(new Builder()
                    .usingServer(`http://127.0.0.1:${driverPort}`)
                    .withCapabilities({ browserName: 'MiniBrowser' }).build(), 'a new session');
                page = new SeleniumPage(driver);
                await answered(driver.manage().window().setRect({ width, height }), 'the window size');
            } catch (error) {
                ended();
                throw error;
            }
            const close = page.close.bind(page);
            page.close = async () => {
                try {
                    await close();
                } finally {
                    ended();
                }
            };
            return pages.keep(page);
        },
        closePages: pages.closeAll,
        async close() {
            try {
                await pages.closeAll();
            } finally {
                for (const child of children) {
                    child.kill();
                }
            }
        },
    };
}

// Chromium as root refuses to start with its sandbox.
// With lang, the browser prefers that language for pages.
export async function launchBrowser(engine, { dark = false, lang = 'en' } = {}) {
    if (engine === 'webkit') {
        return launchWebKit({ dark, lang });
    }
    const browser = engine === 'chromium'
        ? await puppeteer.launch({
            browser: 'chrome',
            executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
            headless: true,
            args: [...chromiumArgs, `--lang=${lang}`, `--accept-lang=${lang}`,
                ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
        })
        : await puppeteer.launch({
            browser: 'firefox',
            executablePath: process.env.FIREFOX ?? '/usr/bin/firefox-esr',
            headless: true,
            extraPrefsFirefox: {
                ...firefoxPrefs,
                'intl.accept_languages': lang,
                // 0 asks pages for the dark scheme, 1 for the light one.
                'layout.css.prefers-color-scheme.content-override': dark ? 0 : 1,
            },
        });
    const pages = pageKeeper();
    return {
        engine,
        browser,
        pid: browser.process().pid,
        async newPage({ width = 1000, height = 800, isMobile = false } = {}) {
            const context = await browser.createBrowserContext();
            const page = await context.newPage();
            const problems = [];
            page.on('console', (message) => {
                if (message.type() === 'error' || message.type() === 'warn') {
                    problems.push(message.text());
                }
            });
            page.on('pageerror', (error) => problems.push(error.message));
            await page.setViewport({ width, height, isMobile });
            if (engine === 'chromium') {
                await page.emulateMediaFeatures([
                    { name: 'prefers-color-scheme', value: dark ? 'dark' : 'light' }]);
            }
            return pages.keep(new PuppeteerPage(page, context, problems));
        },
        closePages: pages.closeAll,
        close: () => browser.close(),
    };
}

// Writes images into a new temporary folder, as files a picker can choose.
export function imageFiles(images) {
    const dir = mkdtempSync(join(tmpdir(), 'd88cut-web-'));
    const paths = images.map(({ name, bytes }) => {
        const path = join(dir, name);
        writeFileSync(path, bytes);
        return path;
    });
    return { paths, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

export const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
};
