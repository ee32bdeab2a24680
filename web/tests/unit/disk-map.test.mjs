// What the page says and draws of a disk, from the note its run sends: the
// media's name, the header's name bytes, which file a sector belongs to, the
// marks of the map and the words for a file's missing sector, in every
// language of messages/.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { diskFacts, diskMap, diskNameText, fileOf, markText, mediaName, stopSentences }
    from '../../page/disk-map.mjs';
import { makeWords } from '../../page/words.mjs';
import { catalogues, languages, numbers, writtenIn } from '../catalogues.mjs';

const each = languages.map((lang) => ({ lang, words: makeWords(catalogues, lang) }));
const NAMES = ['PROG', 'MUS00', 'MUS01', 'MUS02', 'MUS03', 'MUS04', 'MUS05', 'MUS06', 'MUS07',
    'MUS08', 'MUS09', 'MUS10', 'MUS11'];

// The runs as the channel sends them: PROG over tracks 1 to 7, MUSk from
// track 62 + k R9 to the next track's R8.
const RUNS = [
    [[1, 0, 1, 1, 16, 1], [2, 1, 0, 1, 16, 1], [3, 1, 1, 1, 16, 1], [4, 2, 0, 1, 16, 1],
        [5, 2, 1, 1, 16, 1], [6, 3, 0, 1, 16, 1], [7, 3, 1, 1, 8, 1]],
    ...Array.from({ length: 12 }, (_, k) => {
        const t = 62 + k;
        return [[t, t >> 1, t & 1, 9, 16, 1], [t + 1, (t + 1) >> 1, (t + 1) & 1, 1, 8, 1]];
    }),
];

// Tracks as the channel lists them: each track's count of IDs (null for
// none), and all the IDs' bytes, track after track.
const listing = (perTrack) => ({
    tracks: perTrack.map((ids) => (ids === null ? null : ids.length)),
    ids: Uint8Array.from(perTrack.flatMap((ids) => ids ?? []).flat()),
});
const standard = (t, skip = []) => Array.from({ length: 16 }, (_, k) => [t >> 1, t & 1, k + 1, 1])
    .filter((id) => !skip.includes(id[2]));

// A disk A of tracks 0 to 74, with track 67's R13 gone and track 71's R3
// carrying C 80: MUS05 stops at the first, MUS08 at the second. change may
// alter the tracks' IDs before they are listed.
function stoppedNote(change = () => {}) {
    const tracks = Array(164).fill(null);
    for (let t = 0; t <= 74; ++t) {
        tracks[t] = standard(t);
    }
    tracks[67] = standard(67, [13]);
    tracks[71] = standard(71).map((id) => (id[2] === 3 ? [80, 1, 3, 1] : id));
    change(tracks);
    return {
        index: 1,
        disk: { name: [83, 84, 79, 80, 83], media: 0x10, writeProtected: true, size: 348848,
            trackCount: 75, recognised: true, letter: 65 },
        cutFrom: true,
        runs: RUNS,
        stops: [{ file: 6, cause: 'missing', track: 67, id: [33, 1, 13, 1] },
            { file: 9, cause: 'renumbered', track: 71, id: [35, 1, 3, 1], otherId: [80, 1, 3, 1] }],
        ...listing(tracks),
        more: [],
    };
}

test('media codes by name, an unknown one by its number', () => {
    assert.deepEqual([0x00, 0x10, 0x20, 0x30, 0xff].map(mediaName),
        ['2D', '2DD', '2HD', '0x30', '0xFF']);
});

test('a disk name: Shift_JIS read as such, a byte that is no character by its code', () => {
    assert.equal(diskNameText([0x47, 0x41, 0x4d, 0x45, 0x20, 0x41]), 'GAME A');
    assert.equal(diskNameText([0x83, 0x66, 0x83, 0x42, 0x83, 0x58, 0x83, 0x4e]), 'ディスク');
    assert.equal(diskNameText([0xb1, 0xb2]), 'ｱｲ');
    assert.equal(diskNameText([0x41, 0x1b, 0x42]), 'A[0x1B]B');
    assert.equal(diskNameText([0x41, 0x83]), 'A[0x83]', 'a lead byte at the end');
});

test('which file a sector belongs to: its track, C, H, N and R within a run', () => {
    const cases = [
        [1, [0, 1, 1, 1], 0],
        [7, [3, 1, 8, 1], 0],
        [7, [3, 1, 9, 1], -1],
        [62, [31, 0, 8, 1], -1],
        [62, [31, 0, 9, 1], 1],
        [63, [31, 1, 8, 1], 1],
        [63, [31, 1, 9, 1], 2],
        [74, [37, 0, 8, 1], 12],
        [67, [33, 1, 13, 2], -1],
        [67, [34, 1, 13, 1], -1],
        [66, [33, 1, 13, 1], -1],
    ];
    for (const [track, id, file] of cases) {
        assert.equal(fileOf(RUNS, track, id), file, `track ${track} ${id}`);
    }
    assert.equal(fileOf(undefined, 1, [0, 1, 1, 1]), -1, 'a disk not cut from');
});

test('the map: listed sectors by file, a missing one in its place, the stops marked', () => {
    const rows = diskMap(stoppedNote());
    assert.equal(rows.length, 164);
    assert.equal(rows[75].there, false);
    assert.deepEqual(rows[0].marks.map((mark) => mark.file), Array(16).fill(-1));
    const track67 = rows[67].marks;
    assert.equal(track67.length, 16);
    assert.deepEqual(track67.map((mark) => mark.id[2]), [...Array(16).keys()].map((k) => k + 1),
        'R13 drawn between R12 and R14');
    assert.deepEqual(track67.map((mark) => mark.file), [...Array(8).fill(5), ...Array(8).fill(6)]);
    assert.deepEqual(track67.filter((mark) => mark.kind === 'missing'),
        [{ id: [33, 1, 13, 1], file: 6, kind: 'missing', stop: 'missing' }]);
    const track71 = rows[71].marks;
    assert.equal(track71.length, 17, 'the renumbered sector and the one looked for');
    const other = track71.find((mark) => mark.kind === 'renumbered');
    assert.deepEqual([other.id, other.file, other.standsFor], [[80, 1, 3, 1], -1, 9]);
    const looked = track71.filter((mark) => mark.kind === 'missing');
    assert.deepEqual(looked.map((mark) => [mark.id, mark.file, mark.stop]),
        [[[35, 1, 3, 1], 9, 'renumbered']]);
    assert.equal(rows.flatMap((row) => row.marks).filter((mark) => mark.kind === 'missing')
        .length, 2);
});

test('the map of a track the table lacks: every sector a file needs there is missing', () => {
    const note = stoppedNote((tracks) => {
        tracks[3] = null;
    });
    note.stops = [{ file: 0, cause: 'noTrack', track: 3, id: [1, 1, 1, 1] }];
    const rows = diskMap(note);
    const row = rows[3];
    assert.equal(row.there, false);
    assert.deepEqual(row.marks.map((mark) => [mark.kind, mark.file, mark.id[2]]),
        Array.from({ length: 16 }, (_, k) => ['missing', 0, k + 1]));
    assert.equal(row.marks[0].stop, 'noTrack');
    assert.deepEqual(rows[4].marks.map((mark) => [mark.kind, ...mark.id]),
        standard(4).map((id) => ['sector', ...id]), 'the next track\'s IDs are its own');
});

test('a disk not cut from has no file colours and nothing missing', () => {
    const note = { ...stoppedNote(), cutFrom: false, runs: undefined, stops: undefined };
    const marks = diskMap(note).flatMap((row) => row.marks);
    assert.ok(marks.every((mark) => mark.file === -1 && mark.kind !== 'missing'));
});

test('a file stopped: its name, track and sector, in every language', () => {
    const note = stoppedNote();
    note.stops.push({ file: 3, cause: 'damaged', track: 64, id: [32, 0, 12, 1], dataSize: 100 },
        { file: 0, cause: 'noTrack', track: 3, id: [1, 1, 1, 1] },
        { file: 12, cause: 'readFailed', track: 74, id: [37, 0, 4, 1] });
    for (const { lang, words } of each) {
        const said = stopSentences(words, note, NAMES);
        assert.equal(said.length, 5);
        const [missing, renumbered, damaged, noTrack, readFailed] = said;
        assert.ok(missing.startsWith('MUS05'), missing);
        assert.deepEqual(numbers(missing), [67, 13], `${lang}: ${missing}`);
        assert.ok(renumbered.startsWith('MUS08'), renumbered);
        assert.deepEqual(numbers(renumbered), [71, 3, 80, 1, 3, 1], `${lang}: ${renumbered}`);
        assert.deepEqual(numbers(damaged), [64, 12, 100], `${lang}: ${damaged}`);
        assert.deepEqual(numbers(noTrack), [3, 1], `${lang}: ${noTrack}`);
        assert.ok(readFailed.startsWith('MUS11'), readFailed);
        assert.deepEqual(numbers(readFailed), [74, 4], `${lang}: ${readFailed}`);
        for (const text of said) {
            assert.ok(writtenIn(text, lang, NAMES), `${lang}: ${text}`);
        }
        const shape = (text) => text.replace(/\d+/gu, '');
        assert.equal(new Set([missing, damaged, readFailed].map(shape)).size, 3);
    }
    const en = makeWords(catalogues, 'en');
    assert.equal(stopSentences(en, stoppedNote(), NAMES)[0], 'MUS05: track 67, sector 13 is missing');
});

test('a disk\'s facts: media, protection, size, tracks and letter, in every language', () => {
    const { disk } = stoppedNote();
    for (const { lang, words } of each) {
        const facts = Object.fromEntries(diskFacts(words, disk));
        const { t } = words;
        assert.equal(facts[t('diskName')], 'STOPS');
        assert.equal(facts[t('diskMedia')], '2DD');
        assert.equal(facts[t('diskWriteProtected')], t('yes'));
        assert.deepEqual(numbers(facts[t('diskSize')]), [348848]);
        assert.deepEqual(numbers(facts[t('diskTracks')]), [75]);
        assert.ok(facts[t('diskSignature')].includes('A'), `${lang}`);
        const other = Object.fromEntries(diskFacts(words, { ...disk, recognised: false,
            writeProtected: false }));
        assert.equal(other[t('diskSignature')], t('signatureNone'));
        assert.equal(other[t('diskWriteProtected')], t('no'));
    }
});

test('a mark pointed at says its track, its ID and its file', () => {
    const rows = diskMap(stoppedNote());
    for (const { lang, words } of each) {
        const sector = markText(words, 67, rows[67].marks[0], NAMES);
        assert.ok(sector.includes('MUS04'), `${lang}: ${sector}`);
        assert.deepEqual(numbers(sector), [67, 33, 1, 1, 1]);
        const missing = markText(words, 67, rows[67].marks[12], NAMES);
        assert.ok(missing.includes('MUS05'), `${lang}: ${missing}`);
        assert.deepEqual(numbers(missing), [67, 33, 1, 13, 1]);
        assert.notEqual(missing.replace(/\d+|MUS0\d/gu, ''), sector.replace(/\d+|MUS0\d/gu, ''));
        const none = markText(words, 0, rows[0].marks[1], NAMES);
        assert.deepEqual(numbers(none), [0, 0, 0, 2, 1]);
        assert.ok(writtenIn(none, lang, NAMES), `${lang}: ${none}`);
    }
});
