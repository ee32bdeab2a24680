// What the worker keeps of the image it reads. A read of a File costs about a
// millisecond in some engines whatever its size, and little more for its
// bytes (a read of 100 MB costs about as much as 150 reads of 512 bytes), and
// a crafted image asks for a million reads: so the tool's reads are served
// from large aligned chunks of the file, each read of the File fetches every
// missing chunk a read needs at once, and a small file is read whole at once.
// A read that goes on where the last read of the File ended (a walk along a
// chain of records 64 KiB apart, the disks one after another) reads ahead,
// twice as far each time, so that a file read from end to end costs a few
// reads. What is kept is bounded by bytes; past the budget a random read of
// the File is dropped whole, so that a walk longer than the budget still
// finds most of what it needs, where dropping the least recently used would
// miss on every read. The worker's glue comes after this text (worker.js);
// the page's unit tests load it alone.

class ReadCache {
    static CHUNK = 4 * 1024 * 1024;
    // A file up to this size is read whole at its first read.
    static WHOLE = 16 * 1024 * 1024;
    // The farthest a read ahead goes: a few chunks, which the worker reads at
    // the same time.
    static AHEAD = 32 * 1024 * 1024;
    // Per image: the largest images are about 100 MB and fit whole; a file of
    // gigabytes keeps only this much of what was read of it.
    static BUDGET = 128 * 1024 * 1024;

    constructor(size, { chunk = ReadCache.CHUNK, whole = ReadCache.WHOLE,
        ahead = ReadCache.AHEAD, budget = ReadCache.BUDGET } = {}) {
        this.size = size;
        this.chunk = chunk;
        this.whole = whole;
        this.maxAhead = Math.max(chunk, ahead);
        this.budget = Math.max(budget, this.maxAhead, Math.min(size, whole));
        // Per chunk, the read of the File that holds it: { start, bytes }.
        this.chunks = [];
        this.reads = [];
        this.kept = 0;
        // Where the last read of the File ended, and how far it read.
        this.lastEnd = -1;
        this.ahead = 0;
    }

    // Copies position..end into buffer at offset; the count copied, or -1
    // when a part of it is not kept (and nothing was copied).
    copy(buffer, offset, position, end) {
        const { chunk, chunks } = this;
        const first = chunks[Math.floor(position / chunk)];
        if (first !== undefined && end <= first.start + first.bytes.length) {
            const from = position - first.start;
            const count = end - position;
            if (count <= 32) {
                // Most reads are a record's header: copied without a view made.
                const { bytes } = first;
                for (let i = 0; i < count; ++i) {
                    buffer[offset + i] = bytes[from + i];
                }
            } else {
                buffer.set(first.bytes.subarray(from, from + count), offset);
            }
            return count;
        }
        for (let at = position; at < end; at = (Math.floor(at / chunk) + 1) * chunk) {
            if (chunks[Math.floor(at / chunk)] === undefined) {
                return -1;
            }
        }
        for (let at = position; at < end;) {
            const read = chunks[Math.floor(at / chunk)];
            const count = Math.min(end, read.start + read.bytes.length) - at;
            buffer.set(read.bytes.subarray(at - read.start, at - read.start + count),
                offset + (at - position));
            at += count;
        }
        return end - position;
    }

    // The range of the file to read so that position..end is kept: from the
    // first chunk of it missing to the last, or further when it goes on
    // where the last read of the File ended, up to the next chunk kept.
    rangeFor(position, end) {
        const { chunk, chunks } = this;
        if (this.size <= this.whole) {
            return { start: 0, end: this.size };
        }
        let first = Math.floor(position / chunk);
        let last = Math.floor((Math.min(end, this.size) - 1) / chunk);
        while (first < last && chunks[first] !== undefined) {
            ++first;
        }
        while (last > first && chunks[last] !== undefined) {
            --last;
        }
        const start = first * chunk;
        this.ahead = start === this.lastEnd ? Math.min(this.maxAhead, this.ahead * 2) : chunk;
        const count = Math.max(last + 1 - first, this.ahead / chunk);
        let stop = first + 1;
        while (stop < first + count && stop * chunk < this.size
            && (stop <= last || chunks[stop] === undefined)) {
            ++stop;
        }
        return { start, end: Math.min(this.size, stop * chunk) };
    }

    // Keeps the bytes read for a range that rangeFor gave for position..end:
    // past the budget, random reads of the File go, but not one that holds a
    // part of position..end, which the read that asked copies next.
    keep(start, bytes, position, end) {
        const { chunk, chunks, reads } = this;
        const needed = (read) => read.start < end && position < read.start + read.bytes.length;
        while (this.kept + bytes.length > this.budget) {
            const at = reads.length > 0 ? Math.floor(Math.random() * reads.length) : -1;
            let pick = at;
            while (pick >= 0 && needed(reads[pick])) {
                pick = (pick + 1) % reads.length;
                pick = pick === at ? -1 : pick;
            }
            if (pick < 0) {
                break;
            }
            const gone = reads[pick];
            reads[pick] = reads[reads.length - 1];
            reads.pop();
            this.kept -= gone.bytes.length;
            for (let index = gone.start / chunk; index * chunk < gone.start + gone.bytes.length;
                ++index) {
                if (chunks[index] === gone) {
                    chunks[index] = undefined;
                }
            }
        }
        const read = { start, bytes };
        reads.push(read);
        this.kept += bytes.length;
        for (let index = start / chunk; index * chunk < start + bytes.length; ++index) {
            chunks[index] = read;
        }
        this.lastEnd = start + bytes.length;
    }
}
