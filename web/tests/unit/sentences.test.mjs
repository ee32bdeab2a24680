// What the page says of an image, from the record of its run, in every
// language: checked by its facts (the numbers, the names, the mark, the
// language the text is in), not by whole sentences, so that a new word in a
// catalogue changes no test.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { collectionStatus, freshProgress, glossText, kindOf, letterOf, noteProgress,
    progressText, resultWords, shortfall } from '../../page/sentences.mjs';
import { FALLBACK_LANGUAGE, makeWords } from '../../page/words.mjs';
import { catalogues, languages, numbers, writtenIn } from '../catalogues.mjs';

const NAMES = ['PROG', 'MUS00', 'MUS01', 'MUS02', 'MUS03', 'MUS04', 'MUS05'];
const letter = (text) => text.charCodeAt(0);
const disk = (l, recognised = true) => ({ recognised, letter: recognised ? letter(l) : -1 });
const record = (files, { cause = 'diskA', disks = [disk('A'), disk('B')], diskCount = 2,
    readable = 2 } = {}) => ({ cause, disks, diskCount, readable, files });
const untried = (name) => ({ name, state: 'untried', written: 0, expected: 4096 });
const cut = (name, size = 4096) => ({ name, state: 'cut', written: size, expected: size });
const bytesOf = (files) => files.filter((file) => file.written > 0)
    .map((file) => ({ name: file.name, bytes: new Uint8Array(file.written) }));
// A finished job as the runs leave it.
const job = (fields) => ({ state: 'done', files: [], path: 'game.d88', file: { size: 1 },
    progress: freshProgress(), ran: true, status: 0, ...fields });
const done = (files, options) => job({ record: record(files, options),
    files: bytesOf(files) });

// Each language, with what marks a text as written in it.
const each = languages.map((lang) => ({ lang, words: makeWords(catalogues, lang) }));
const inLanguage = (words, text, lang) => assert.ok(writtenIn(text, lang), `${lang}: ${text}`);

test('every file cut: the count of the files, once, in the language', () => {
    for (const count of [1, 2, NAMES.length]) {
        const files = NAMES.slice(0, count).map((name) => cut(name));
        for (const { lang, words } of each) {
            const said = resultWords(words, done(files));
            assert.equal(said.mark, '');
            assert.equal(said.markText, '');
            assert.deepEqual(numbers(said.outcome), [count], `${lang}: ${said.outcome}`);
            assert.deepEqual(numbers(said.sentence), [count], `${lang}: ${said.sentence}`);
            assert.equal(said.button, catalogues[lang].remove);
            inLanguage(words, said.outcome, lang);
            inLanguage(words, said.sentence, lang);
        }
    }
});

test('a partial cut: how many of how many, which are short and by how much, which not cut',
    () => {
        const files = [cut('PROG', 26624), cut('MUS00'),
            { name: 'MUS01', state: 'short', written: 2048, expected: 4096 },
            { name: 'MUS02', state: 'short', written: 1, expected: 512 },
            { name: 'MUS03', state: 'unreadable', written: 0, expected: 4096 },
            untried('MUS04'), untried('MUS05')];
        assert.equal(files.length, NAMES.length);
        const image = done(files);
        assert.deepEqual(shortfall(image).short.map((file) => file.name), ['MUS01', 'MUS02']);
        for (const { lang, words } of each) {
            const said = resultWords(words, image);
            assert.equal(said.mark, 'partial');
            assert.equal(said.markText, catalogues[lang].markPartial);
            // 4 of 7 files cut (two short among them).
            assert.deepEqual(numbers(said.outcome).sort((a, b) => a - b), [4, NAMES.length],
                `${lang}: ${said.outcome}`);
            const got = numbers(said.sentence);
            for (const number of [4, NAMES.length, 2048, 4096, 1, 512]) {
                assert.ok(got.includes(number), `${lang}: ${number} in ${said.sentence}`);
            }
            for (const name of ['MUS01', 'MUS02', 'MUS03', 'MUS04', 'MUS05']) {
                assert.ok(said.sentence.includes(name), `${lang}: ${name} in ${said.sentence}`);
            }
            assert.ok(!said.sentence.includes('PROG') && !said.sentence.includes('MUS00'),
                `${lang}: files cut whole are not named: ${said.sentence}`);
            inLanguage(words, said.sentence, lang);
        }
    });

test('nothing cut: why, with the counts the record gives', () => {
    const cases = [
        { about: 'disk B alone', record: { cause: 'noDiskA', disks: [disk('B')] },
            kind: 'noDiskA', mark: 'nothing', names: ['B', 'A'], numbers: [] },
        { about: 'three disks of no set', record: { cause: 'noSetDisk', diskCount: 3,
            readable: 3, disks: [disk('', false), disk('', false), disk('', false)] },
        kind: 'noSetDisk', mark: 'nothing', numbers: [3] },
        { about: 'one disk of no set', record: { cause: 'noSetDisk', diskCount: 1,
            readable: 1, disks: [disk('', false)] }, kind: 'noSetDisk', mark: 'nothing',
        numbers: [1] },
        { about: 'an unformatted disk', record: { cause: 'noSetDisk', diskCount: 1,
            readable: 0, disks: [disk('', false)] }, kind: 'noSetDisk', mark: 'nothing',
        numbers: [1] },
        { about: 'sixty-four unformatted disks', record: { cause: 'noSetDisk', diskCount: 64,
            readable: 0, disks: [] }, kind: 'noSetDisk', mark: 'nothing', numbers: [64] },
        { about: 'no disk', record: { cause: 'notD88', disks: [], diskCount: 0 },
            kind: 'notD88', mark: 'nothing', numbers: [] },
        { about: 'not opened', record: { cause: 'cannotOpen', disks: [], diskCount: 0 },
            kind: 'failed', mark: 'error', numbers: [] },
        { about: 'disk A, nothing written', record: { cause: 'diskA', disks: [disk('A')] },
            kind: 'failed', mark: 'error', numbers: [] },
    ];
    for (const { about, record: fields, kind, mark, names = [], numbers: want } of cases) {
        const image = job({ record: record([], fields) });
        assert.equal(kindOf(image), kind, about);
        for (const { lang, words } of each) {
            const said = resultWords(words, image);
            assert.equal(said.mark, mark, about);
            assert.equal(said.outcome, catalogues[lang].outcomeNothing, about);
            // Less the sector the tool reads: track 0, sector 2.
            assert.deepEqual(numbers(said.sentence).filter((n) => n !== 0 && n !== 2),
                want, `${lang}, ${about}: ${said.sentence}`);
            for (const name of names) {
                assert.ok(said.sentence.includes(name), `${lang}, ${about}: ${said.sentence}`);
            }
            inLanguage(words, said.sentence, lang);
        }
    }
    // Each case says its own sentence: an unformatted disk is not one of no
    // set, though both count one disk.
    for (const { lang, words } of each) {
        const sentences = cases.map(({ record: fields }) => resultWords(words,
            job({ record: record([], fields) })).sentence);
        const distinct = new Set(cases.map(({ record: fields }) => `${fields.cause} ${fields.readable
            === 0} ${fields.diskCount === 1}`));
        assert.equal(new Set(sentences).size, distinct.size, `${lang}: ${sentences.join(' | ')}`);
    }
    // An empty file says so, not that it is no image.
    for (const { words } of each) {
        const empty = resultWords(words, job({ file: { size: 0 },
            record: record([], { cause: 'notD88' }) })).sentence;
        const text = resultWords(words, job({ record: record([], { cause: 'notD88' }) })).sentence;
        assert.notEqual(empty, text);
    }
});

test('the disks found, each letter once, a byte that shows nothing by its code', () => {
    const cases = [[[disk('A'), disk('B'), disk('A'), disk('B')], ['A', 'B']],
        [[disk('\n'), disk('\r')], ['0x0A', '0x0D']],
        [[{ recognised: true, letter: 0x81 }, { recognised: true, letter: 0xff }],
            ['0x81', '0xFF']],
        [[{ recognised: true, letter: 0xb1 }], ['ｱ']]];
    for (const [disks, letters] of cases) {
        const image = job({ record: record([], { cause: 'noDiskA', disks }) });
        for (const { lang, words } of each) {
            const { found } = resultWords(words, image);
            const shown = letters.filter((l) => found.includes(l));
            assert.deepEqual(shown, letters, `${lang}: ${found}`);
            if (letters.length === 2) {
                assert.equal(found.split(letters[0]).length, 2, `${lang}: once: ${found}`);
            }
        }
    }
    assert.equal(letterOf(0x41), 'A');
    assert.equal(letterOf(0x81), '0x81');
});

test('a run that is on its way: the disk it has reached, of how many, and the files cut', () => {
    const progress = freshProgress();
    const names = (words) => progressText(words, progress);
    for (const { words } of each) {
        assert.equal(names(words), words.t('reading'));
    }
    noteProgress(progress, { fact: 'opened', record: { diskCount: 63, files: NAMES } });
    for (let i = 0; i < 12; ++i) {
        noteProgress(progress, { fact: 'disk', disk: disk('A') });
    }
    for (const { lang, words } of each) {
        assert.deepEqual(numbers(names(words)).sort((a, b) => a - b), [12, 63], lang);
    }
    for (const index of [0, 1, 1, 2]) {
        noteProgress(progress, { fact: 'cutting', index });
    }
    for (const { lang, words } of each) {
        assert.deepEqual(numbers(names(words)).sort((a, b) => a - b), [3, NAMES.length, 12, 63],
            lang);
        inLanguage(words, names(words), lang);
    }
    // One disk alone is not counted.
    const one = freshProgress();
    noteProgress(one, { fact: 'opened', record: { diskCount: 1, files: NAMES } });
    noteProgress(one, { fact: 'cutting', index: 0 });
    for (const { lang, words } of each) {
        assert.deepEqual(numbers(progressText(words, one)).sort((a, b) => a - b),
            [1, NAMES.length], lang);
    }
});

test('cancelled, failed, or ended by a status: the mark and the words for each', () => {
    const cases = [
        { image: job({ state: 'cancelled', ran: true }), mark: '', key: 'sentenceCancelled' },
        { image: job({ state: 'cancelled', ran: false }), mark: '',
            key: 'sentenceCancelledWaiting' },
        { image: job({ state: 'waiting', ran: false }), mark: '', key: null },
        { image: job({ state: 'failed', path: 'gone/ゲーム.d88', failure: { key: 'sentenceNotRead',
            error: new DOMException('x', 'NotFoundError') } }), mark: 'error',
        names: ['gone/ゲーム.d88'], reason: 'reasonNotFound' },
    ];
    for (const { image, mark, key, names = [], reason } of cases) {
        for (const { lang, words } of each) {
            const said = resultWords(words, image);
            assert.equal(said.mark, mark, lang);
            if (key !== undefined) {
                assert.equal(said.sentence, key ? catalogues[lang][key] : '', lang);
            }
            for (const name of names) {
                assert.ok(said.sentence.includes(name), said.sentence);
            }
            if (reason) {
                assert.ok(said.sentence.includes(catalogues[lang][reason]), said.sentence);
            }
            assert.equal(said.button, catalogues[lang][said.finished ? 'remove' : 'cancel']);
        }
    }
    // A status other than 0 is said, and makes the line an error.
    const ended = done([cut('PROG')]);
    ended.status = 137;
    for (const { lang, words } of each) {
        const said = resultWords(words, ended);
        assert.equal(said.mark, 'error');
        assert.equal(said.markText, catalogues[lang].markError);
        assert.ok(numbers(said.sentence).includes(137), said.sentence);
    }
});

test('the gloss of a line: the note\'s names and reason, in the page\'s language', () => {
    const file = { name: 'MUS07', written: 100, expected: 4096 };
    const reason = Object.fromEntries(languages.map((lang) => [lang, `why-${lang}`]));
    const facts = [{ fact: 'cutting', file }, { fact: 'cannotWrite', file, reason },
        { fact: 'isTheImage', file }, { fact: 'shortRead', file },
        { fact: 'readError', reason }, { fact: 'disk', disk: disk('\n') },
        { fact: 'cannotOpen' }, { fact: 'fileDone', file }];
    for (const { lang, words } of each) {
        for (const fact of facts) {
            const gloss = glossText(words, { path: 'a/b.d88' }, fact);
            if (gloss === '') {
                continue; // the language needs no words for this line
            }
            assert.match(gloss, /^ \(.*\)$/u, `${lang} ${fact.fact}`);
            if (fact.file && fact.fact !== 'fileDone') {
                assert.ok(gloss.includes('MUS07'), `${lang} ${fact.fact}: ${gloss}`);
            }
            if (fact.reason) {
                assert.ok(gloss.includes(`why-${lang}`), `${lang} ${fact.fact}: ${gloss}`);
            }
            if (fact.fact === 'readError') {
                assert.ok(gloss.includes('a/b.d88'), gloss);
            }
            if (fact.fact === 'shortRead') {
                assert.deepEqual(numbers(gloss).sort((a, b) => a - b), [100, 4096], gloss);
            }
            if (fact.fact === 'disk') {
                assert.ok(gloss.includes('0x0A'), gloss);
            }
        }
        assert.equal(glossText(words, {}, { fact: 'fileDone', file }), '');
    }
    // The fallback glosses a recognised disk; the others gloss what it lacks.
    assert.notEqual(glossText(makeWords(catalogues, FALLBACK_LANGUAGE), {},
        { fact: 'disk', disk: disk('A') }), '');
});

test('the collection\'s status: how far, then each kind counted once', () => {
    const images = [
        ...Array.from({ length: 13 }, () => done([cut('PROG')])),
        done([cut('PROG'), { name: 'MUS00', state: 'short', written: 1, expected: 2 }]),
        job({ record: record([], { cause: 'noDiskA', disks: [disk('B')] }) }),
        ...Array.from({ length: 3 }, () => job({ record: record([], { cause: 'noSetDisk' }) })),
        ...Array.from({ length: 2 }, () => job({ record: record([], { cause: 'notD88' }) })),
        job({ state: 'failed', failure: { key: 'sentenceFailed', error: 'x' } }),
        job({ state: 'cancelled' }),
    ];
    assert.deepEqual(images.map(kindOf).filter((kind, i, all) => all.indexOf(kind) === i),
        ['cut', 'partial', 'noDiskA', 'noSetDisk', 'notD88', 'failed', 'cancelled']);
    for (const { lang, words } of each) {
        const status = collectionStatus(words, images);
        assert.equal(status.done, true);
        assert.deepEqual(numbers(status.text), [images.length, 13, 1, 1, 3, 2, 1, 1],
            `${lang}: ${status.text}`);
        inLanguage(words, status.text, lang);
        const running = collectionStatus(words, [...images, job({ state: 'running' }),
            job({ state: 'waiting' })]);
        assert.equal(running.done, false);
        assert.deepEqual(numbers(running.text).sort((a, b) => a - b),
            [images.length, images.length + 2], `${lang}: ${running.text}`);
    }
});
