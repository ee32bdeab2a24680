// Writes the page as one self-contained file: the template with the style,
// the glue and the worker's code inlined, and a Content-Security-Policy that
// allows exactly the inline style and glue by hash and workers made from blob:
// URLs. The worker's code (the tool's module, the zip library, the worker's
// glue) sits in a block the page never runs itself: it becomes the worker.
//
//   node build-page.mjs --template index.html --style style.css --tool d88cut.js
//       --zip fflate.js --zip-license LICENSE --worker worker.js --app app.mjs
//       --version 1.0.0 --out site/index.html
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { parseArgs } from 'node:util';

const names = ['template', 'style', 'tool', 'zip', 'zip-license', 'worker', 'app', 'version',
    'out'];
const { values: args } = parseArgs({
    options: Object.fromEntries(names.map((name) => [name, { type: 'string' }])),
});
for (const name of names) {
    if (!args[name]) {
        throw new Error(`build-page: --${name} is missing`);
    }
}
const read = (path) => readFileSync(path, 'utf8');

// Text inside <script> or <style> ends at the first "</script" or "</style",
// and "<!--" or "<script" change how the HTML parser reads it, so such text
// cannot be inlined as it is.
function inlinable(path, text) {
    if (/<\/script|<\/style|<!--|<script/i.test(text)) {
        throw new Error(`build-page: ${path} holds text that cannot stand inside an HTML element`);
    }
    return text;
}

// The zip library's licence asks to travel with every copy.
const license = read(args['zip-license']);
if (license.includes('*/')) {
    throw new Error('build-page: the licence text would end its comment early');
}
const blocks = {
    STYLE: inlinable(args.style, read(args.style)),
    WORKER: [
        inlinable(args.tool, read(args.tool)),
        inlinable(args.zip, `/*! fflate\n${license}*/\n${read(args.zip)}`),
        inlinable(args.worker, read(args.worker)),
    ].join('\n;\n'),
    APP: inlinable(args.app, read(args.app)),
};
if (!/^[0-9A-Za-z.+-]+$/.test(args.version)) {
    throw new Error(`build-page: the version ${args.version} is not a plain version`);
}

const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
// 'wasm-unsafe-eval' lets the worker, which inherits this policy, compile
// WebAssembly and nothing else. The only worker is the page's own code turned
// into a blob: URL. No other request is allowed, not even to the page's own
// origin.
const policy = [
    "default-src 'none'",
    `script-src ${hash(blocks.APP)} 'wasm-unsafe-eval'`,
    'worker-src blob:',
    // The tool's loader fetches its inlined data: URL in some engines.
    'connect-src data:',
    `style-src ${hash(blocks.STYLE)}`,
    // The empty data: icon keeps the browser from asking the server for one.
    'img-src data:',
    "base-uri 'none'",
    "form-action 'none'",
].join('; ');

// The footer credits the zip library with its licence's own copyright line.
const copyright = license.match(/^Copyright .*$/m)?.[0];
if (!copyright || /[<&]/.test(copyright)) {
    throw new Error('build-page: the licence holds no plain copyright line');
}
let page = read(args.template).replace('@POLICY@', policy).replace('@VERSION@', args.version)
    .replace('@ZIP_COPYRIGHT@', copyright);
for (const [name, text] of Object.entries(blocks)) {
    const placeholder = `@${name}@`;
    if (page.split(placeholder).length !== 2) {
        throw new Error(`build-page: the template must hold ${placeholder} exactly once`);
    }
    // A function, so that "$" in the text is taken as it stands.
    page = page.replace(placeholder, () => text);
}
mkdirSync(dirname(args.out), { recursive: true });
writeFileSync(args.out, page);
