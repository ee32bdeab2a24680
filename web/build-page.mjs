// Writes the page as one self-contained file: the template with the style,
// the glue, every language's messages, the tool's .wasm and the worker's code
// inlined, and a Content-Security-Policy that allows exactly the inline style
// and glue by hash and workers made from blob: URLs. The workers' code sits
// in blocks the page never runs itself: each becomes a worker, the one that
// runs the tool (its loader, the read cache, the worker's glue) and the one
// that zips (the zip library and its glue). Beside the page go what a served
// copy needs to install and work offline: a manifest, an icon and a service
// worker that keeps the three.
//
//   node build-page.mjs --template index.html --style style.css --tool d88cut.js
//       --wasm d88cut.wasm --zip fflate.js --zip-license LICENSE --reads read-cache.js
//       --worker worker.js --zip-worker zip-worker.js --app app.mjs --messages messages
//       --reserved-names ../tool/reserved_names.txt --version 1.0.0 --out site/index.html
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { parseArgs } from 'node:util';

const names = ['template', 'style', 'tool', 'wasm', 'zip', 'zip-license', 'reads', 'worker',
    'zip-worker', 'app', 'messages', 'reserved-names', 'version', 'out'];
const { values: args } = parseArgs({
    options: Object.fromEntries(names.map((name) => [name, { type: 'string' }])),
});
for (const name of names) {
    if (!args[name]) {
        throw new Error(`build-page: --${name} is missing`);
    }
}
const read = (path) => readFileSync(path, 'utf8');

// Windows' reserved device names, the tool's one list (tool/reserved_names.txt,
// UTF-8, one a line), which the page's names avoid: @RESERVED_NAMES@ in the
// template becomes their JSON array.
function reservedNames(path) {
    const list = read(path).split(/\r?\n/u).filter((line) => line !== '');
    if (list.length === 0 || list.some((name) => !/^[^\s./\\]+$/u.test(name))) {
        throw new Error(`build-page: ${path} holds no list of plain names, one a line`);
    }
    return list;
}

// Text inside <script> or <style> ends at the first "</script" or "</style",
// and "<!--" or "<script" change how the HTML parser reads it, so such text
// cannot be inlined as it is.
function inlinable(path, text) {
    if (/<\/script|<\/style|<!--|<script/i.test(text)) {
        throw new Error(`build-page: ${path} holds text that cannot stand inside an HTML element`);
    }
    return text;
}

// The page's modules, app.mjs and what it imports, joined into one script so
// that the page stays one file with one hash to allow: each module's text
// runs in a function of its own, after the modules it imports, and gives its
// exports as an object from which the importing modules take their names.
// Only the plain forms are understood (`import { a, b as c } from './x.mjs'`,
// `export function`, `export const`, `export class`); anything else is refused.
function joinModules(entry) {
    const base = dirname(resolve(entry));
    const joined = [];
    const states = new Map();
    const nameOf = (path) => `module$${relative(base, path).replace(/\.mjs$/u, '')
        .replace(/[^0-9A-Za-z]/gu, '_')}`;
    const visit = (path, from) => {
        if (states.get(path) === 'done') {
            return;
        }
        if (states.get(path) === 'open') {
            throw new Error(`build-page: ${from} and ${path} import each other`);
        }
        states.set(path, 'open');
        let text = inlinable(path, read(path));
        const bindings = [];
        text = text.replace(/^import \{([^}]*)\}\s+from '(\.{1,2}\/[^']+\.mjs)';\n/gmu,
            (_, names, from) => {
                const imported = resolve(dirname(path), from);
                visit(imported, path);
                const taken = names.split(',').map((name) => name.trim()).filter(Boolean)
                    .map((name) => name.replace(/^(\w+) as (\w+)$/u, '$1: $2'));
                bindings.push(`const { ${taken.join(', ')} } = ${nameOf(imported)};\n`);
                return '';
            });
        if (/^\s*(import|export)\b(?! (async function|function|const|class) )/mu.test(text)
            || /^\s*import\b/mu.test(text)) {
            throw new Error(`build-page: ${path} imports or exports in a form not joined`);
        }
        const exported = [];
        text = text.replace(/^export (async function|function|const|class) (\w+)/gmu,
            (_, kind, name) => {
                exported.push(name);
                return `${kind} ${name}`;
            });
        const returned = path === resolve(entry) ? '' : `return { ${exported.join(', ')} };\n`;
        joined.push(`const ${nameOf(path)} = (() => {\n${bindings.join('')}${text}${returned}})();\n`);
        states.set(path, 'done');
    };
    visit(resolve(entry), entry);
    return joined.join('');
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
        inlinable(args.reads, read(args.reads)),
        inlinable(args.worker, read(args.worker)),
    ].join('\n;\n'),
    ZIP_WORKER: [
        inlinable(args.zip, `/*! fflate\n${license}*/\n${read(args.zip)}`),
        inlinable(args['zip-worker'], read(args['zip-worker'])),
    ].join('\n;\n'),
    APP: joinModules(args.app),
    WASM: readFileSync(args.wasm).toString('base64'),
};
// One catalogue per language, each a file of messages/ named by its language
// tag, the same keys in each: a new language is a new file.
const languages = readdirSync(args.messages).filter((name) => name.endsWith('.json'))
    .map((name) => name.slice(0, -'.json'.length)).sort();
if (languages.length === 0) {
    throw new Error(`build-page: ${args.messages} holds no catalogue`);
}
const catalogues = Object.fromEntries(languages.map((lang) => {
    const path = join(args.messages, `${lang}.json`);
    return [lang, { path, messages: JSON.parse(read(path)) }];
}));
for (const lang of languages) {
    for (const other of languages) {
        const missing = Object.keys(catalogues[lang].messages)
            .filter((key) => !(key in catalogues[other].messages));
        if (missing.length > 0) {
            throw new Error(`build-page: ${catalogues[other].path} lacks ${missing.join(', ')}`);
        }
    }
}
blocks.MESSAGES = inlinable(args.messages, JSON.stringify(Object.fromEntries(
    languages.map((lang) => [lang, catalogues[lang].messages]))));
const escapeHtml = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;');
// Before the script runs, the page can say only this, in every language.
blocks.NOSCRIPT = languages.map((lang) =>
    `<p lang="${lang}">${escapeHtml(catalogues[lang].messages.noScript)}</p>`).join('\n');
if (!/^[0-9A-Za-z.+-]+$/.test(args.version)) {
    throw new Error(`build-page: the version ${args.version} is not a plain version`);
}

const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
// 'wasm-unsafe-eval' lets the page compile the tool's WebAssembly, and nothing
// else. The workers are the page's own code turned into a blob: URL; served,
// the service worker and the manifest come from the page's own folder. No
// other request is allowed, not even to the page's own origin.
const policy = [
    "default-src 'none'",
    `script-src ${hash(blocks.APP)} 'wasm-unsafe-eval'`,
    "worker-src blob: 'self'",
    "manifest-src 'self'",
    `style-src ${hash(blocks.STYLE)}`,
    // The empty data: icon keeps the browser from asking the server for one;
    // the manifest's icon is the page's own.
    "img-src data: 'self'",
    "base-uri 'none'",
    "form-action 'none'",
].join('; ');

// The footer credits the zip library with its licence's own copyright line.
const copyright = license.match(/^Copyright .*$/m)?.[0];
if (!copyright || /[<&]/.test(copyright)) {
    throw new Error('build-page: the licence holds no plain copyright line');
}
blocks.RESERVED_NAMES = inlinable(args['reserved-names'],
    JSON.stringify(reservedNames(args['reserved-names'])));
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

// Served, the page installs and works offline: the service worker keeps the
// page, the manifest and the icon under a name that changes with the page.
const site = dirname(args.out);
const icon = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">
<rect width="64" height="64" rx="8" fill="#0645ad"/>
<rect x="12" y="8" width="40" height="48" rx="3" fill="#ffffff"/>
<rect x="20" y="8" width="24" height="16" fill="#0645ad"/>
<rect x="36" y="11" width="5" height="10" fill="#ffffff"/>
<rect x="18" y="32" width="28" height="18" rx="2" fill="#e8e8e8"/>
</svg>
`;
writeFileSync(join(site, 'icon.svg'), icon);
writeFileSync(join(site, 'manifest.webmanifest'), `${JSON.stringify({
    name: 'd88cut',
    short_name: 'd88cut',
    // The manifest has one description: it says it in every language.
    description: languages.map((lang) => catalogues[lang].messages.intro)
        .join(' / '),
    start_url: 'index.html',
    scope: './',
    display: 'standalone',
    background_color: '#ffffff',
    theme_color: '#0645ad',
    icons: [{ src: 'icon.svg', sizes: 'any', type: 'image/svg+xml', purpose: 'any' }],
}, null, 2)}\n`);
const cacheName = `d88cut-${createHash('sha256').update(page).update(icon).digest('hex')
    .slice(0, 16)}`;
writeFileSync(join(site, 'sw.js'), `// Keeps the page for offline use: the files of this build, from the cache
// first; a new build brings a new cache and drops the old ones.
const CACHE = '${cacheName}';
const FILES = ['./', 'index.html', 'manifest.webmanifest', 'icon.svg'];

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES))
        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys().then((names) => Promise.all(names
        .filter((name) => name !== CACHE).map((name) => caches.delete(name))))
        .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
    if (event.request.method !== 'GET') {
        return;
    }
    event.respondWith(caches.open(CACHE).then((cache) => cache.match(event.request,
        { ignoreSearch: true }).then((kept) => kept ?? fetch(event.request))));
});
`);
