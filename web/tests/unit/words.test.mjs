// The words of the page: every catalogue complete, a word a catalogue lacks
// taken from the fallback, plural forms, the language of the page and of a
// text, reasons and letters.
//
//   node --test web/tests/unit/
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { FALLBACK_LANGUAGE, makeWords, preferredLanguage } from '../../page/words.mjs';
import { catalogues, languages, numbers } from '../catalogues.mjs';

test('the fallback is a language of the page, and every catalogue holds its keys', () => {
    assert.ok(languages.includes(FALLBACK_LANGUAGE));
    const keys = Object.keys(catalogues[FALLBACK_LANGUAGE]).sort();
    for (const lang of languages) {
        assert.deepEqual(Object.keys(catalogues[lang]).sort(), keys, lang);
        for (const [key, value] of Object.entries(catalogues[lang])) {
            assert.ok(typeof value === 'string' || typeof value.other === 'string',
                `${lang} ${key}: a text or its plural forms with "other"`);
        }
    }
});

// The Japanese messages hold no English: only names (of the tool, the
// format, the files, a library) and placeholders are in Latin letters.
test('no English inside the Japanese messages', () => {
    const names = /\{\w+\}|d88cut|D88|PROG|MUS\d\d|PC-\d+|zip|ID|fflate|MIT|JavaScript|WebAssembly|English/gu;
    for (const [key, value] of Object.entries(catalogues.ja)) {
        if (key === 'script') {
            continue;
        }
        for (const text of typeof value === 'string' ? [value] : Object.values(value)) {
            assert.doesNotMatch(text.replace(names, ''), /[A-Za-z]{2,}/u, key);
        }
    }
});

test('a word a language lacks is the fallback\'s, with the fallback\'s plural forms', () => {
    const others = languages.filter((lang) => lang !== FALLBACK_LANGUAGE);
    assert.ok(others.length > 0, 'a language besides the fallback');
    for (const lang of others) {
        const { cancel, ...lacking } = catalogues[lang];
        const { outcomeCut, ...lackingForms } = catalogues[lang];
        assert.ok(cancel && outcomeCut, lang);
        const fallback = makeWords(catalogues, FALLBACK_LANGUAGE);
        const without = (messages) => makeWords({ ...catalogues, [lang]: messages }, lang);
        assert.equal(without(lacking).t('cancel'), fallback.t('cancel'), lang);
        for (const count of [1, 2, 1234]) {
            assert.equal(without(lackingForms).t('outcomeCut', { count }),
                fallback.t('outcomeCut', { count }), `${lang}, ${count}`);
        }
        // What the language has stays its own.
        assert.equal(without(lacking).t('remove'), makeWords(catalogues, lang).t('remove'));
    }
});

test('a count picks its plural form, "=1" before the rule, and reads in the language', () => {
    const messages = { en: { n: { '=1': 'exactly {count}', one: 'one {count}',
        other: 'many {count}' }, size: '' }, ja: { n: { other: '{count} 件' }, size: '' } };
    const en = makeWords(messages, 'en');
    assert.equal(en.t('n', { count: 1 }), 'exactly 1');
    assert.equal(en.t('n', { count: 0 }), 'many 0');
    assert.equal(en.t('n', { count: 12345 }), 'many 12,345');
    // Without a count, the total decides the form.
    assert.equal(en.t('n', { total: 2 }).startsWith('many'), true);
    assert.equal(makeWords(messages, 'ja').t('n', { count: 1 }), '1 件');
    for (const lang of languages) {
        const words = makeWords(catalogues, lang);
        for (const count of [0, 1, 2, 13, 4096]) {
            assert.deepEqual(numbers(words.t('outcomeCut', { count })), [count], lang);
            assert.deepEqual(numbers(words.byteCount(count)), [count], lang);
        }
    }
});

test('the page starts in the language remembered, else the browser\'s, else the fallback', () => {
    const cases = [
        [null, [], FALLBACK_LANGUAGE],
        [null, ['fr-FR', 'de'], FALLBACK_LANGUAGE],
        [null, ['fr', 'ja-JP', 'en'], 'ja'],
        [null, ['EN-gb'], 'en'],
        ['ja', ['en'], 'ja'],
        ['en', ['ja'], 'en'],
        ['xx', ['ja'], 'ja'],
        // A name of every object is no language.
        ['toString', [], FALLBACK_LANGUAGE],
        [null, ['constructor'], FALLBACK_LANGUAGE],
    ];
    for (const [stored, tags, want] of cases) {
        assert.equal(preferredLanguage(catalogues, stored, tags), want,
            `${stored} ${tags.join(',')}`);
    }
    for (const lang of languages) {
        assert.equal(preferredLanguage(catalogues, null, [`${lang}-XX`]), lang);
    }
});

test('a text is marked with the language whose script it is written in', () => {
    const words = makeWords(catalogues, 'en');
    const cases = [['sample.d88', 'en'], ['ディスクB.d88', 'ja'], ['ｹﾞｰﾑ.d88', 'ja'],
        ['漢字', 'ja'], ['MUS00', 'en'], ['', 'en'], ['café', 'en']];
    for (const [text, want] of cases) {
        assert.equal(words.langOf(text), want, text);
    }
});

test('a reason by the error\'s name, in the page\'s language, else the unexpected one', () => {
    const cases = [
        [new DOMException('x', 'NotReadableError'), 'reasonNotReadable'],
        [new DOMException('x', 'AbortError'), 'reasonNotReadable'],
        [new DOMException('x', 'NotFoundError'), 'reasonNotFound'],
        [new DOMException('x', 'SecurityError'), 'reasonNotAllowed'],
        [new DOMException('x', 'QuotaExceededError'), 'reasonNoSpace'],
        [new DOMException('x', 'InvalidModificationError'), 'reasonBadName'],
        [new DOMException('x', 'EncodingError'), 'reasonFolderFromFile'],
        ['NotFoundError: A requested file could not be found', 'reasonNotFound'],
        ['NotAllowedError', 'reasonNotAllowed'],
        ['RuntimeError: unreachable', 'reasonOther'],
        [new TypeError('x'), 'reasonOther'],
        [undefined, 'reasonOther'],
    ];
    for (const lang of languages) {
        const words = makeWords(catalogues, lang);
        for (const [error, key] of cases) {
            assert.equal(words.reasonText(error), catalogues[lang][key], `${lang} ${error}`);
        }
        const reasons = Object.fromEntries(languages.map((other) => [other, other]));
        assert.equal(words.reasonWords(reasons), lang);
        assert.equal(words.reasonWords({ [FALLBACK_LANGUAGE]: 'fallback' }), 'fallback');
        assert.equal(words.reasonWords(undefined), '');
    }
});

test('a letter that shows nothing is given by its code', () => {
    const words = makeWords(catalogues, 'en');
    const cases = [['A', 'A'], ['\n', '0x0A'], ['\r', '0x0D'], [' ', '0x20'], ['\u007f', '0x7F'],
        ['\u00a0', '0xA0'], ['ｱ', 'ｱ'], ['0x81', '0x81'], ['~', '~']];
    for (const [letter, want] of cases) {
        assert.equal(words.letterText(letter), want, JSON.stringify(letter));
    }
});

test('a list in the language\'s way, a word of another script apart from the language\'s own', () => {
    const cases = {
        en: [[['.d88', '.d77', '.88d'], 'disjunction', '.d88, .d77, or .88d'],
            [['A', 'B'], 'conjunction', 'A and B']],
        ja: [[['.d88', '.d77', '.88d'], 'disjunction', '.d88、.d77、または .88d'],
            [['A', 'B'], 'conjunction', 'A、B'],
            [['ゲーム', 'その他'], 'disjunction', 'ゲームまたはその他'],
            [['MUS04', 'MUS05', 'MUS06'], 'conjunction', 'MUS04、MUS05、MUS06'],
            [['ゲーム', 'game'], 'disjunction', 'ゲームまたは game']],
    };
    for (const [lang, lists] of Object.entries(cases)) {
        const words = makeWords(catalogues, lang);
        for (const [items, type, want] of lists) {
            assert.equal(words.list(items, type), want, `${lang} ${items.join(' ')}`);
        }
    }
});
