// What the page says and draws of each disk, from the note the driver's
// channel sends once it is done with a disk (web/record_channel.cpp): its
// header's facts, the marks of its map (each listed sector with the file it
// belongs to, each sector a file needs that is not there) and, for a file cut
// short or not cut, the sector its run stopped at. Plain data in, plain data
// and words out: nothing here needs a page.

import { letterOf } from './sentences.mjs';

const shiftJis = new TextDecoder('shift_jis');

// The media codes of a disk header; another code is shown as its number.
const MEDIA = { 0x00: '2D', 0x10: '2DD', 0x20: '2HD' };

const hex2 = (byte) => `0x${byte.toString(16).toUpperCase().padStart(2, '0')}`;

export const mediaName = (code) => MEDIA[code] ?? hex2(code);

// A disk's name from its header bytes, read as Shift_JIS as the tool's
// letters are; a byte that is no character (a control, a lone lead byte) is
// given by its code.
export function diskNameText(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; ++i) {
        const byte = bytes[i];
        const lead = (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
        if (lead && i + 1 < bytes.length) {
            const pair = shiftJis.decode(Uint8Array.of(byte, bytes[i + 1]));
            if (pair.length === 1 && pair !== '\ufffd') {
                text += pair;
                i += 1;
                continue;
            }
        }
        const one = lead ? '\ufffd' : shiftJis.decode(Uint8Array.of(byte));
        text += /^[\u0021-\u007e\u00a1-\uffff]$/u.test(one) && one !== '\ufffd' ? one
            : (byte === 0x20 ? ' ' : `[${hex2(byte)}]`);
    }
    return text;
}

const sameId = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2] && a[3] === b[3];

// Each file's spans by track: track -> [[file, C, H, first R, last R, N]].
// runs are each file's spans of one track, [track, C, H, first R, last R,
// N], as the channel sends them.
function spansByTrack(runs) {
    const byTrack = new Map();
    for (const [file, spans] of (runs ?? []).entries()) {
        for (const [track, ...span] of spans) {
            byTrack.set(track, [...(byTrack.get(track) ?? []), [file, ...span]]);
        }
    }
    return byTrack;
}

const fileIn = (spans, id) => {
    for (const [file, c, h, first, last, n] of spans ?? []) {
        if (id[0] === c && id[1] === h && id[3] === n && id[2] >= first && id[2] <= last) {
            return file;
        }
    }
    return -1;
};

// The file (its index in the product's table) whose run holds the sector
// `id` of track `track`, or -1.
export const fileOf = (runs, track, id) => fileIn(spansByTrack(runs).get(track), id);

// The marks of a disk's map, track by track in the order of its table (a
// track's count of IDs listed, null where the table has no such track; the
// IDs, 4 bytes each, C H R N, track after track in note.ids):
// each listed sector in track order ({ id, file, kind: 'sector' }), and each
// sector a file needs that the track does not list ({ kind: 'missing' }),
// placed after the sector of the number before it where that is listed.
// The sector a run stopped at carries its cause (stop); a sector that stands
// where a renumbered one was looked for is kind 'renumbered'.
export function diskMap(note) {
    const byTrack = spansByTrack(note.cutFrom ? note.runs : []);
    const stops = note.stops ?? [];
    const more = new Set(note.more ?? []);
    let at = 0;
    return note.tracks.map((count, track) => {
        const listed = Array.from({ length: count ?? 0 }, (_, k) => {
            const from = at + 4 * k;
            return [note.ids[from], note.ids[from + 1], note.ids[from + 2], note.ids[from + 3]];
        });
        at += 4 * listed.length;
        const spans = byTrack.get(track) ?? [];
        const marks = listed.map((id) => ({ id, file: fileIn(spans, id), kind: 'sector',
            stop: '' }));
        for (const [file, c, h, first, last, n] of spans) {
            for (let r = first; r <= last; ++r) {
                const id = [c, h, r, n];
                if (listed.some((other) => sameId(other, id))) {
                    continue;
                }
                const before = marks.findIndex((mark) => mark.id[0] === c && mark.id[1] === h
                    && mark.id[2] === r - 1);
                const mark = { id, file, kind: 'missing', stop: '' };
                marks.splice(before >= 0 ? before + 1 : marks.length, 0, mark);
            }
        }
        for (const stop of stops.filter((s) => s.track === track)) {
            const mark = marks.find((m) => sameId(m.id, stop.id) && m.file === stop.file);
            if (mark) {
                mark.stop = stop.cause;
            }
            if (stop.cause === 'renumbered') {
                const other = marks.find((m) => m.kind === 'sector' && sameId(m.id, stop.otherId));
                if (other) {
                    other.kind = 'renumbered';
                    other.standsFor = stop.file;
                }
            }
        }
        return { track, there: count !== null, more: more.has(track), marks };
    });
}

// The facts of a disk's header, as label and value pairs in the page's words.
export function diskFacts(words, disk) {
    const { t } = words;
    return [
        [t('diskName'), diskNameText(disk.name)],
        [t('diskMedia'), mediaName(disk.media)],
        [t('diskWriteProtected'), disk.writeProtected ? t('yes') : t('no')],
        [t('diskSize'), words.byteCount(disk.size)],
        [t('diskTracks'), t('trackCount', { count: disk.trackCount })],
        [t('diskSignature'), disk.recognised ? t('signatureLetter', {
            letter: words.letterText(letterOf(disk.letter)) }) : t('signatureNone')],
    ];
}

// A sector's ID as a person reads it.
export const idText = (words, [c, h, r, n]) => words.t('sectorId', { c, h, r, n });

// What stopped each file cut short or not cut from this disk, in words:
// `MUS05: track 67, sector 13 is missing`.
export function stopSentences(words, note, names) {
    const { t } = words;
    const keys = { noTrack: 'stopNoTrack', missing: 'stopMissing', renumbered: 'stopRenumbered',
        damaged: 'stopDamaged', readFailed: 'stopReadFailed' };
    return (note.stops ?? []).filter((stop) => keys[stop.cause]).map((stop) => t(keys[stop.cause], {
        name: names[stop.file] ?? '', track: stop.track, sector: stop.id[2],
        size: stop.dataSize ?? 0, id: stop.otherId ? idText(words, stop.otherId) : '' }));
}

// What a mark of the map says when it is pointed at or focused: its track,
// its ID and its file.
export function markText(words, track, mark, names) {
    const { t } = words;
    const file = mark.file >= 0 ? names[mark.file] ?? '' : '';
    const key = {
        sector: file ? 'markSector' : 'markOther',
        missing: 'markMissing',
        renumbered: 'markRenumbered',
    }[mark.kind];
    const said = t(key, { track, id: idText(words, mark.id), name: file,
        standsFor: names[mark.standsFor] ?? '' });
    const kept = { damaged: 'markDamaged', readFailed: 'markReadFailed' }[mark.stop];
    return kept ? t(kept, { mark: said }) : said;
}
