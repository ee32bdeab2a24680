// The page's catalogues as the build finds them: every file of messages/.
import { readFileSync, readdirSync } from 'node:fs';

const messagesDir = new URL('../../messages/', import.meta.url);
export const languages = readdirSync(messagesDir).filter((name) => name.endsWith('.json'))
    .map((name) => name.slice(0, -'.json'.length)).sort();
export const catalogues = Object.fromEntries(languages.map((lang) => [lang,
    JSON.parse(readFileSync(new URL(`${lang}.json`, messagesDir), 'utf8'))]));

// The numbers a text holds, in order, as a reader of any of the languages
// reads them ("2,048" is one number); the digits of a name (MUS03, D88) are
// none.
export const numbers = (text) => Array.from(text.matchAll(/(?<![\p{L}\d,])\d+(?:,\d{3})*/gu),
    ([number]) => Number(number.replace(/,/gu, '')));
