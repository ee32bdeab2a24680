// What the browser tests and the measurement share: where the builds are, the
// images given to the page, the command-line tool's run on the same image, a
// static server for the site and a headless browser.
import { spawnSync } from 'node:child_process';
import { closeSync, existsSync, mkdirSync, mkdtempSync, openSync, readFileSync, readdirSync,
    rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = fileURLToPath(new URL('../..', import.meta.url));
// The native preset's build (cmake --preset default) and the web preset's.
export const nativeTool = join(root, 'build', 'd88cut');
const mksample = join(root, 'build', 'tests', 'mksample');
export const buildWeb = join(root, 'build-web');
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

export function sampleImage() {
    return withTempDir((dir) => {
        const path = join(dir, 'sample.d88');
        const made = spawnSync(mksample, [path]);
        if (made.status !== 0) {
            throw new Error(`mksample failed: ${made.stderr}`);
        }
        return readFileSync(path);
    });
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
        { name: 'padded.d88', bytes: Buffer.concat([sample, Buffer.alloc(24 << 20)]),
            zip: 'padded.zip',
            about: 'the sample and 24 MiB of zero bytes after it' },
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

// Serves the site on 127.0.0.1 and notes every path asked for.
export async function serveSite() {
    const asked = [];
    const server = createServer((request, response) => {
        const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
        asked.push(path);
        const file = normalize(join(siteDir, path === '/' ? 'index.html' : path));
        if (!file.startsWith(siteDir + sep) || !existsSync(file) || !file.endsWith('.html')) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
        response.end(readFileSync(file));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const origin = `http://127.0.0.1:${server.address().port}`;
    return { origin, url: `${origin}/index.html`, asked,
        close: () => new Promise((resolve) => server.close(resolve)) };
}

// Debian's Chromium; playwright-core brings no browser of its own. As root,
// Chromium refuses to start with its sandbox.
export function launchBrowser() {
    return chromium.launch({
        executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
        args: process.getuid?.() === 0 ? ['--no-sandbox'] : [],
    });
}

export const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
};
