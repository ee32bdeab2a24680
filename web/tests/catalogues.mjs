// The page's catalogues as the build finds them, every file of messages/, and
// what the tests read of a text by its facts: its numbers and its language.
import { readFileSync, readdirSync } from 'node:fs';

const messagesDir = new URL('../messages/', import.meta.url);
export const languages = readdirSync(messagesDir).filter((name) => name.endsWith('.json'))
    .map((name) => name.slice(0, -'.json'.length)).sort();
export const catalogues = Object.fromEntries(languages.map((lang) => [lang,
    JSON.parse(readFileSync(new URL(`${lang}.json`, messagesDir), 'utf8'))]));

// The names Windows keeps for devices, the tool's one list that the page
// is built with.
export const reservedNames = readFileSync(new URL('../../tool/reserved_names.txt',
    import.meta.url), 'utf8').split(/\r?\n/u).filter(Boolean);

// The numbers a text holds, in order, as a reader of any of the languages
// reads them ("2,048" is one number); the digits of a name (MUS03, D88) are
// none.
export const numbers = (text) => Array.from(text.matchAll(/(?<![\p{L}\d,])\d+(?:,\d{3})*/gu),
    ([number]) => Number(number.replace(/,/gu, '')));

// Whether a text reads as written in `lang`: in its script where it has one,
// and in no other language's script, once the names it holds are left out
// (a Japanese file name in an English sentence is still English).
export function writtenIn(text, lang, names = []) {
    let rest = text;
    for (const name of names) {
        rest = rest.split(name).join(' ');
    }
    const script = (of) => catalogues[of].script && new RegExp(catalogues[of].script, 'u');
    if (script(lang) && !script(lang).test(rest)) {
        return false;
    }
    return languages.every((other) => other === lang || !script(other)
        || !script(other).test(rest));
}

// The text of a message of `lang` as a pattern: its words as they stand,
// each {placeholder} a group of its name; a message with forms matches any
// of them. Whole, or only at the start of a text.
export function messagePattern(lang, key, { whole = true } = {}) {
    const message = catalogues[lang][key];
    const forms = typeof message === 'string' ? [message] : Object.values(message);
    const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/gu, '\\$&');
    const pattern = (form) => form.split(/(\{\w+\})/u).map((part, i) => (i % 2
        ? `(?<${part.slice(1, -1)}>.*?)` : escape(part))).join('');
    // A group name may appear once in a pattern: each form is tried alone.
    return forms.map((form) => `^${pattern(form)}${whole ? '$' : ''}`);
}

// What the placeholders of a message held in a text of the page, or null
// when the text is not that message: the facts, not the words.
export function readMessage(lang, key, text) {
    for (const source of messagePattern(lang, key)) {
        const found = new RegExp(source, 'u').exec(text);
        if (found) {
            return { ...found.groups };
        }
    }
    return null;
}
