// What the page says of an image, made from the driver's record of its run
// (web/record_channel.cpp) and the state of its result, never from the
// tool's lines: how far it is, what was found, what came of it and why, the
// gloss of a line of the tool, and the status of the whole collection. Each
// takes the words of the page's language (words.mjs) and plain data.

const shiftJis = new TextDecoder('shift_jis');

// A disk's letter byte as the tool writes it, in its Shift_JIS. A byte that
// is no character alone (a Shift_JIS lead byte) is given by its code.
export const letterOf = (byte) => {
    const text = shiftJis.decode(Uint8Array.of(byte));
    return text === '\ufffd' ? `0x${byte.toString(16).toUpperCase().padStart(2, '0')}` : text;
};

// How far a run is, before its record: what nothing has been noted of yet.
export const freshProgress = () => ({ diskCount: 0, disks: [], cutting: new Set(),
    fileTotal: 0, diskNotes: [] });

// A note of the driver's into the run's progress.
export function noteProgress(progress, fact) {
    switch (fact.fact) {
    case 'opened':
        progress.diskCount = fact.record.diskCount;
        progress.fileTotal = fact.record.files.length;
        break;
    case 'disk':
        progress.disks.push(fact.disk);
        break;
    case 'cutting':
        progress.cutting.add(fact.index);
        break;
    case 'diskDone':
        progress.diskNotes.push(fact);
        break;
    default:
        break;
    }
}

// The disks looked at so far, or all of them once the run is over.
const disksOf = (job) => job.record?.disks ?? job.progress.disks;

// The letters of the disks of the set, each once, in disk order.
const recognisedLetters = (job) => [...new Set(disksOf(job).filter((disk) => disk.recognised)
    .map((disk) => letterOf(disk.letter)))];

export const isFinished = (job) => job.state !== 'waiting' && job.state !== 'running';

// How far a running image is: its disks, when it has more than one, and the
// files cut of the product's.
export function progressText(words, { diskCount, disks, cutting, fileTotal }) {
    const { t } = words;
    const disksPart = diskCount > 1
        ? t('readingDisk', { done: disks.length, total: diskCount }) : '';
    const filesPart = cutting.size > 0 ? t('cutting', { count: cutting.size, total: fileTotal })
        : '';
    if (disksPart && filesPart) {
        return t('progressBoth', { disks: disksPart, files: filesPart });
    }
    return disksPart || filesPart || t('reading');
}

// The files of the product that a run cut from disk A but not whole, by the
// record of the run: those cut short and those not cut; null when every
// file was cut whole or nothing was cut.
export function shortfall(job) {
    const files = job.record?.files ?? [];
    if (job.files.length === 0 || files.length === 0) {
        return null;
    }
    const short = files.filter((file) => file.state === 'short');
    const notCut = files.filter((file) => file.state !== 'cut' && file.state !== 'short');
    return short.length + notCut.length > 0 ? { short, notCut, total: files.length } : null;
}

// How a finished job counts in the summary.
export function kindOf(job) {
    if (job.state === 'cancelled') {
        return 'cancelled';
    }
    if (job.state === 'failed') {
        return 'failed';
    }
    if (job.files.length > 0) {
        return shortfall(job) ? 'partial' : 'cut';
    }
    const kinds = { noDiskA: 'noDiskA', noSetDisk: 'noSetDisk', notD88: 'notD88' };
    return kinds[job.record?.cause] ?? 'failed';
}

// What was found in the image, for its line.
function foundText(words, job) {
    const letters = recognisedLetters(job);
    if (letters.length > 0) {
        return words.t('foundDisks', { count: letters.length,
            letters: words.list(letters.map(words.letterText)) });
    }
    const keys = { cannotOpen: 'foundNotOpened', notD88: 'foundNoD88', noSetDisk: 'foundNone',
        noDiskA: 'foundNone', diskA: 'foundNone' };
    const key = keys[job.record?.cause];
    return key ? words.t(key) : '';
}

// The whole sentence that says why nothing was cut.
function nothingCutSentence(words, job) {
    const { t } = words;
    const record = job.record ?? { cause: 'cannotOpen' };
    const letters = recognisedLetters(job);
    switch (record.cause) {
    case 'cannotOpen':
        return t('sentenceCannotOpen');
    case 'notD88':
        return job.file.size === 0 ? t('sentenceEmpty') : t('sentenceNotD88');
    case 'noSetDisk':
        return record.readable === 0 ? t('sentenceNoIdSector', { count: record.diskCount })
            : t('sentenceNoSetDisk', { count: record.readable });
    case 'noDiskA':
        return t('sentenceNoDiskA', { count: letters.length,
            letters: words.list(letters.map(words.letterText)) });
    default:
        return t('sentenceDiskAFailed');
    }
}

// What a partial cut says: how many of the files, which are short and by how
// much, which are missing.
function partialWords(words, { short, notCut, total }) {
    const { t } = words;
    const count = total - notCut.length;
    const sentence = [t('sentencePartial', { count, total }),
        ...short.map((file) => t('sentenceShort', { name: file.name,
            written: file.written, expected: words.byteCount(file.expected) }))];
    if (notCut.length > 0) {
        sentence.push(t('sentenceNotCut', { count: notCut.length,
            names: words.list(notCut.map((file) => file.name)) }));
    }
    return { outcome: t('outcomePartial', { count, total }),
        sentence: sentence.join(t('sentenceGap')) };
}

// What a result's line says: its button, what was found, what came of it,
// its mark (error, partial, nothing or none) with the word for it, and the
// sentence that says it whole.
export function resultWords(words, job) {
    const { t } = words;
    const finished = isFinished(job);
    let found = '';
    let outcome;
    let sentence = '';
    let mark = '';
    if (job.state === 'waiting') {
        outcome = t('waiting');
    } else if (job.state === 'running') {
        outcome = progressText(words, job.progress);
        found = foundText(words, job);
    } else if (job.state === 'cancelled') {
        outcome = t('outcomeCancelled');
        sentence = job.ran ? t('sentenceCancelled') : t('sentenceCancelledWaiting');
    } else if (job.state === 'failed') {
        outcome = t('outcomeFailed');
        mark = 'error';
        sentence = t(job.failure.key, { name: job.path,
            reason: words.reasonText(job.failure.error) });
    } else if (shortfall(job)) {
        found = foundText(words, job);
        mark = 'partial';
        ({ outcome, sentence } = partialWords(words, shortfall(job)));
    } else if (job.files.length > 0) {
        found = foundText(words, job);
        outcome = t('outcomeCut', { count: job.files.length });
        sentence = t('sentenceCut', { count: job.files.length });
    } else {
        found = foundText(words, job);
        outcome = t('outcomeNothing');
        mark = kindOf(job) === 'failed' ? 'error' : 'nothing';
        sentence = nothingCutSentence(words, job);
    }
    // A run the page could not read to the end has said why.
    if (finished && job.status !== undefined && job.status !== 0 && !job.failure) {
        mark = 'error';
        sentence += `${t('sentenceGap')}${t('sentenceExitStatus', { status: job.status })}`;
    }
    const markText = mark
        ? t({ error: 'markError', partial: 'markPartial' }[mark] ?? 'markNothing') : '';
    return { button: finished ? t('remove') : t('cancel'), finished, found, outcome, mark,
        markText, sentence };
}

// The words in the page's language for a line of the tool, from the note
// that follows it; empty where the language needs none.
export function glossText(words, job, fact) {
    const gloss = (key, params) => {
        const text = words.t(key, params);
        return text ? ` (${text})` : '';
    };
    const file = fact.file ?? {};
    switch (fact.fact) {
    case 'disk':
        return gloss('glossRecognised', { letter: words.letterText(letterOf(fact.disk.letter)) });
    case 'cannotOpen':
        return gloss('glossCannotOpen');
    case 'cutting':
        return gloss('glossCutting', { name: file.name });
    case 'isTheImage':
        return gloss('glossIsTheImage', { name: file.name });
    case 'cannotWrite':
        return gloss('glossCannotWrite', { name: file.name,
            reason: words.reasonWords(fact.reason) });
    case 'readError':
        return gloss('glossCannotRead', { path: job.path, reason: words.reasonWords(fact.reason) });
    case 'shortRead':
        return gloss('glossShortRead', { name: file.name, got: file.written,
            want: file.expected });
    default:
        return '';
    }
}

// The collection's status: how far it is while any image waits or runs
// (done false), then what it came to.
const PARTS = { cut: 'partCut', partial: 'partPartial', noDiskA: 'partNoDiskA',
    noSetDisk: 'partNoSetDisk', notD88: 'partNotD88', failed: 'partFailed',
    cancelled: 'partCancelled' };
export function collectionStatus(words, jobs) {
    const total = jobs.length;
    const done = jobs.filter(isFinished);
    if (done.length < total) {
        return { done: false, text: words.t('statusProgress', { done: done.length, total }) };
    }
    const counts = new Map();
    for (const job of done) {
        const kind = kindOf(job);
        counts.set(kind, (counts.get(kind) ?? 0) + 1);
    }
    const parts = Object.entries(PARTS).filter(([kind]) => counts.has(kind))
        .map(([kind, key]) => words.t(key, { count: counts.get(kind) }));
    return { done: true, text: words.t('statusSummary', { total, parts: words.list(parts) }) };
}
