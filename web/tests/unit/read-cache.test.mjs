// What the worker keeps of an image it reads (web/read-cache.js): every read
// gets the file's own bytes, a small file costs one read of it, a file read
// onward costs one pass over it in a few reads, and what is kept stays
// within the budget however the reads jump about.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import vm from 'node:vm';

const ReadCache = vm.runInNewContext(
    `${readFileSync(new URL('../../read-cache.js', import.meta.url), 'utf8')}\n;ReadCache`);

// A file of bytes that differ from place to place, so that a byte copied
// from the wrong place shows.
const fileOf = (size) => Uint8Array.from({ length: size }, (_, i) => (i * 131 + (i >> 8)) & 0xff);

// The tool's reads as the worker serves them: a miss reads the range the
// cache names, in parts of a chunk, each kept; the reads of the file noted.
function reader(file, options) {
    const cache = new ReadCache(file.length, options);
    const reads = [];
    const read = (position, length) => {
        const end = Math.min(position + length, file.length);
        const out = new Uint8Array(end - position);
        if (cache.copy(out, 0, position, end) < 0) {
            const range = cache.rangeFor(position, end);
            reads.push({ start: range.start, end: range.end });
            for (let start = range.start; start < range.end; start += cache.chunk) {
                cache.keep(start, file.slice(start, Math.min(range.end, start + cache.chunk)),
                    position, end);
            }
            assert.equal(cache.copy(out, 0, position, end), end - position, 'kept once read');
        }
        assert.deepEqual(out, file.subarray(position, end), `${length} bytes at ${position}`);
        return out;
    };
    return { cache, reads, read };
}

const CHUNK = 64;

test('every read gets the bytes at its place: within a chunk, across two, at the end', () => {
    const file = fileOf(1000);
    const { read } = reader(file, { chunk: CHUNK, whole: 0, ahead: CHUNK, budget: 4 * CHUNK });
    const cases = [[0, 16], [60, 8], [64, 64], [100, 60], [127, 2], [990, 10], [995, 50],
        [3, 1], [500, 200], [63, 1], [64, 1], [0, 1000]];
    for (const [position, length] of cases) {
        read(position, length);
    }
});

test('a small file is read whole, once, whatever is read of it', () => {
    const file = fileOf(5000);
    const { reads, read } = reader(file, { chunk: CHUNK, whole: 5000, ahead: CHUNK,
        budget: CHUNK });
    for (const position of [4000, 10, 2500, 4990, 0, 3333]) {
        read(position, 16);
    }
    assert.deepEqual(reads, [{ start: 0, end: 5000 }]);
});

test('a file read onward, in headers far apart or in fills, is read once in a few reads', () => {
    const size = 100 * CHUNK + 10;
    const file = fileOf(size);
    for (const [step, length] of [[CHUNK / 4 + 3, 16], [40, 40]]) {
        const { reads, read } = reader(file, { chunk: CHUNK, whole: 0, ahead: 16 * CHUNK,
            budget: 1000 * CHUNK });
        for (let at = 0; at < size; at += step) {
            read(at, length);
        }
        // Each read of the file goes on where the last ended, twice as far
        // as the last, up to the farthest: 1, 2, 4, 8, then 16 chunks a read.
        assert.equal(reads.reduce((sum, range) => sum + range.end - range.start, 0), size);
        assert.deepEqual(reads.slice(0, 5).map((range) => (range.end - range.start) / CHUNK),
            [1, 2, 4, 8, 16]);
        assert.equal(reads.length, 4 + Math.ceil((size - 15 * CHUNK) / (16 * CHUNK)));
    }
});

test('reads that jump about start again from a chunk, and skip what is kept', () => {
    const file = fileOf(64 * CHUNK);
    const { reads, read } = reader(file, { chunk: CHUNK, whole: 0, ahead: 8 * CHUNK,
        budget: 64 * CHUNK });
    read(10 * CHUNK, 16);
    read(11 * CHUNK + 5, 16); // onward: two chunks read
    read(40 * CHUNK, 16); // elsewhere: one chunk
    read(13 * CHUNK, 16); // onward from the first walk's end, but not from the last read's
    read(9 * CHUNK + 60, 16); // across into a kept chunk: only the missing one read
    read(38 * CHUNK, 16);
    read(39 * CHUNK, 16); // onward, two chunks ahead, but the second is kept
    assert.deepEqual(reads.map(({ start, end }) => [start / CHUNK, end / CHUNK]),
        [[10, 11], [11, 13], [40, 41], [13, 14], [9, 10], [38, 39], [39, 40]]);
});

test('what is kept stays within the budget, and a read across two chunks survives it', () => {
    const file = fileOf(200 * CHUNK + 7);
    const budget = 4 * CHUNK;
    const { cache, reads, read } = reader(file, { chunk: CHUNK, whole: 0, ahead: 2 * CHUNK,
        budget });
    let seed = 12345;
    const random = () => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        return seed / 2147483648;
    };
    for (let i = 0; i < 2000; ++i) {
        // Often just before a chunk's end, so that a read spans two.
        const chunk = Math.floor(random() * 200);
        const within = random() < 0.5 ? CHUNK - 3 : Math.floor(random() * CHUNK);
        const position = chunk * CHUNK + within;
        read(position, 1 + Math.floor(random() * 20));
        assert.ok(cache.kept <= budget, `${cache.kept} bytes kept`);
    }
    assert.ok(reads.length > 100, 'the reads went past the budget');
});
