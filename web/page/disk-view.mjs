// What the page shows of each disk of an image, once its result is opened:
// the header's facts, why a file stopped, a map of the disk drawn as SVG (a
// mark per sector, coloured by file, missing sectors hatched) that one tab
// stop and the arrow keys walk, and a table of its tracks for those who read
// rather than look. The words and marks are made in disk-map.mjs.
import { diskFacts, diskMap, markText, stopSentences } from './disk-map.mjs';

const SVG = 'http://www.w3.org/2000/svg';
// A mark's square and the pitch of the grid, in CSS pixels.
const MARK = 8;
const PITCH = 10;
// Room for the track numbers at the left and the sector numbers on top.
const LEFT = 28;
const TOP = 14;
// The fewest columns drawn: a standard track's sectors.
const MIN_COLUMNS = 16;
// The disks added in one frame, their maps not drawn yet.
const DISKS_PER_FRAME = 2;

function svg(tag, attributes = {}) {
    const node = document.createElementNS(SVG, tag);
    for (const [key, value] of Object.entries(attributes)) {
        node.setAttribute(key, String(value));
    }
    return node;
}

// The rows drawn: every track up to the last that is there or that a file
// needs, so that a disk of 80 tracks is not drawn 164 tall.
const drawnRows = (rows) => {
    let last = -1;
    for (const row of rows) {
        if (row.there || row.marks.length > 0) {
            last = row.track;
        }
    }
    return rows.slice(0, last + 1);
};

const markClass = (mark) => {
    const file = mark.file >= 0 ? ` f${mark.file}` : ' other';
    const stop = mark.stop ? ` stop stop-${mark.stop}` : '';
    return `mark ${mark.kind}${mark.kind === 'missing' ? '' : file}${stop}`;
};

// The hatching of a missing sector: lines across the page's background.
function hatchPattern(id) {
    const hatch = svg('pattern', { id, width: 4, height: 4, patternUnits: 'userSpaceOnUse',
        patternTransform: 'rotate(45)' });
    hatch.append(svg('rect', { width: 4, height: 4, class: 'hatch-ground' }),
        svg('line', { x1: 0, y1: 0, x2: 0, y2: 4, class: 'hatch-line' }));
    return hatch;
}

// The disks of a job in `container`; element() makes an HTML element.
// Two disks a frame, each with its facts, legend and room for its map;
// a map is drawn when its disk comes within a screen of being seen, one a
// frame. So no task of the page's thread runs long when a result of 64
// disks opens, and maps nobody scrolls to cost nothing. Returns what stops
// the disks and maps not drawn yet (the result drawn again, in another
// language).
export function renderDisks(container, { words, notes, names, idBase, element }) {
    container.replaceChildren();
    if (notes.length === 0) {
        return () => {};
    }
    container.append(element('h3', { class: 'disks-heading' }, words.t('disksHeading')));
    const draws = new Map();
    const waiting = [];
    let drawFrame = null;
    const drawNext = () => {
        drawFrame = null;
        waiting.shift()?.();
        if (waiting.length > 0) {
            drawFrame = requestAnimationFrame(drawNext);
        }
    };
    const near = new IntersectionObserver((entries) => {
        for (const entry of entries.filter((seen) => seen.isIntersecting)) {
            near.unobserve(entry.target);
            waiting.push(draws.get(entry.target));
        }
        if (waiting.length > 0 && drawFrame === null) {
            drawFrame = requestAnimationFrame(drawNext);
        }
    }, { rootMargin: '100% 0px' });
    const pending = [...notes];
    let frame = null;
    const next = () => {
        frame = null;
        for (const note of pending.splice(0, DISKS_PER_FRAME)) {
            const { section, draw } = diskSection(note, { words, names, element,
                id: `${idBase}-disk-${note.index}` });
            container.append(section);
            if (draw) {
                draws.set(section, draw);
                near.observe(section);
            }
        }
        if (pending.length > 0) {
            frame = requestAnimationFrame(next);
        }
    };
    // The frame that shows the opened result lays out its messages: the first
    // disks come in the frame after it.
    frame = requestAnimationFrame(() => {
        frame = requestAnimationFrame(next);
    });
    return () => {
        cancelAnimationFrame(frame);
        cancelAnimationFrame(drawFrame);
        near.disconnect();
    };
}

// The map's size: the grid of its rows and columns and the room for the
// numbers.
function mapSize(rows) {
    const columns = Math.max(MIN_COLUMNS, ...rows.map((row) => row.marks.length));
    return { columns, width: LEFT + columns * PITCH, height: TOP + rows.length * PITCH };
}

// One disk: its heading, its facts, why files stopped, room for its map (as
// large as the map, so that nothing moves when it is drawn), its legend and
// table of tracks (made when that is opened). Returns the section and what
// draws its map.
function diskSection(note, { words, names, id, element }) {
    const { t } = words;
    const section = element('section', { class: 'disk', 'aria-labelledby': `${id}-heading` });
    section.append(element('h4', { id: `${id}-heading` }, t('diskHeading',
        { index: note.index + 1 })));
    const facts = element('dl', { class: 'disk-facts' });
    for (const [label, value] of diskFacts(words, note.disk)) {
        const pair = element('div');
        pair.append(element('dt', {}, label), element('dd', { lang: words.langOf(value) },
            value));
        facts.append(pair);
    }
    section.append(facts);
    const stops = stopSentences(words, note, names);
    if (stops.length > 0) {
        const list = element('ul', { class: 'disk-stops', 'aria-label': t('stopsHeading') });
        for (const text of stops) {
            list.append(element('li', {}, text));
        }
        section.append(list);
    }
    const rows = drawnRows(diskMap(note));
    if (rows.length === 0) {
        return { section };
    }
    const frame = element('div', { class: 'disk-map' });
    const { width, height } = mapSize(rows);
    frame.append(svg('svg', { class: 'map-room', width, height, 'aria-hidden': 'true' }));
    // The page has one live region; the map's description is this line.
    const readout = element('p', { class: 'disk-mark', id: `${id}-mark` });
    const tracks = element('details', { class: 'disk-tracks' });
    tracks.append(element('summary', {}, t('tracksTable')));
    tracks.addEventListener('toggle', () => {
        if (tracks.open && tracks.childElementCount === 1) {
            tracks.append(tracksTable(words, rows, names, element));
        }
    });
    section.append(frame, readout, legend(words, note, names, element, id), tracks);
    return { section, draw: () => drawMap(frame, readout, { words, rows, names, id, note }) };
}

// The colours the map uses, each with its name: the files of this disk's
// runs, a sector of no file, and what a file needs but is not there.
function legend(words, note, names, element, id) {
    const { t } = words;
    const list = element('ul', { class: 'disk-legend', 'aria-label': t('legendHeading') });
    const item = (className, text, hatched = false) => {
        const entry = element('li');
        const swatch = svg('svg', { width: MARK + 4, height: MARK + 4, 'aria-hidden': 'true',
            class: 'swatch' });
        const rect = svg('rect', { x: 2, y: 2, width: MARK, height: MARK, class: className });
        if (hatched) {
            const defs = svg('defs');
            defs.append(hatchPattern(`${id}-legend-hatch`));
            swatch.append(defs);
            rect.setAttribute('fill', `url(#${id}-legend-hatch)`);
        }
        swatch.append(rect);
        entry.append(swatch, ' ', text);
        list.append(entry);
    };
    if (note.cutFrom) {
        for (const [file] of (note.runs ?? []).entries()) {
            item(`mark sector f${file}`, names[file] ?? '');
        }
    }
    item('mark sector other', t('legendOther'));
    if (note.cutFrom) {
        item('mark missing', t('legendMissing'), true);
    }
    return list;
}

// The map of one disk: a row per track, a mark per sector in track order.
// One tab stop: the arrow keys, Home and End move among the marks, and the
// line under the map says what the mark pointed at or focused is.
function drawMap(frame, readout, { words, rows, names, id, note }) {
    const { t } = words;
    const { columns, width, height } = mapSize(rows);
    const missingCount = rows.reduce((sum, row) => sum + row.marks
        .filter((mark) => mark.kind === 'missing').length, 0);
    const map = svg('svg', { class: 'map', width, height, viewBox: `0 0 ${width} ${height}`,
        role: 'img', tabindex: 0, 'aria-label': t('mapLabel', { index: note.index + 1,
            tracks: rows.filter((row) => row.there).length, count: missingCount }),
        'aria-describedby': `${id}-mark` });
    const defs = svg('defs');
    defs.append(hatchPattern(`${id}-hatch`));
    map.append(defs);
    for (let r = 0; r < columns; r += 4) {
        const label = svg('text', { x: LEFT + r * PITCH, y: TOP - 4, class: 'axis' });
        label.textContent = String(r + 1);
        map.append(label);
    }
    // One path per kind of mark, not an element per sector: a disk has
    // thousands of sectors, and the page's thread draws them in one task.
    const paths = new Map();
    for (const [y, row] of rows.entries()) {
        const top = TOP + y * PITCH;
        if (row.track % 10 === 0) {
            const label = svg('text', { x: LEFT - 4, y: top + MARK, class: 'axis track-axis' });
            label.textContent = String(row.track);
            map.append(label);
        }
        if (!row.there) {
            map.append(svg('line', { x1: LEFT, y1: top + MARK / 2, x2: LEFT + columns * PITCH - 2,
                y2: top + MARK / 2, class: 'absent' }));
        }
        for (const [x, mark] of row.marks.entries()) {
            const className = markClass(mark);
            paths.set(className, `${paths.get(className) ?? ''}M${LEFT + x * PITCH} ${top}h${MARK}`
                + `v${MARK}h-${MARK}z`);
        }
    }
    for (const [className, d] of paths) {
        const path = svg('path', { d, class: className });
        if (className.startsWith('mark missing')) {
            path.setAttribute('fill', `url(#${id}-hatch)`);
        }
        map.append(path);
    }
    const cursor = svg('rect', { width: MARK + 4, height: MARK + 4, class: 'cursor',
        visibility: 'hidden' });
    map.append(cursor);
    frame.replaceChildren(map);

    let at = null;
    const show = (y, x) => {
        at = [y, x];
        const mark = rows[y].marks[x];
        cursor.setAttribute('x', String(LEFT + x * PITCH - 2));
        cursor.setAttribute('y', String(TOP + y * PITCH - 2));
        cursor.setAttribute('visibility', 'visible');
        readout.textContent = markText(words, rows[y].track, mark, names);
    };
    // The nearest row from y in direction step that holds a mark, or -1.
    const rowFrom = (y, step) => {
        for (let k = y; k >= 0 && k < rows.length; k += step) {
            if (rows[k].marks.length > 0) {
                return k;
            }
        }
        return -1;
    };
    const first = rowFrom(0, 1);
    map.addEventListener('focus', () => {
        if (at === null && first >= 0) {
            show(first, 0);
        } else if (at !== null) {
            show(...at);
        }
    });
    map.addEventListener('blur', () => cursor.setAttribute('visibility', 'hidden'));
    map.addEventListener('keydown', (event) => {
        if (at === null) {
            return;
        }
        const [y, x] = at;
        const moves = {
            ArrowLeft: () => [y, Math.max(0, x - 1)],
            ArrowRight: () => [y, Math.min(rows[y].marks.length - 1, x + 1)],
            ArrowUp: () => [rowFrom(y - 1, -1), x],
            ArrowDown: () => [rowFrom(y + 1, 1), x],
            Home: () => (event.ctrlKey ? [first, 0] : [y, 0]),
            End: () => (event.ctrlKey ? [rowFrom(rows.length - 1, -1), 0]
                : [y, rows[y].marks.length - 1]),
        };
        const move = moves[event.key];
        if (!move) {
            return;
        }
        event.preventDefault();
        const [toY, toX] = move();
        if (toY >= 0) {
            show(toY, Math.min(toX, rows[toY].marks.length - 1));
        }
    });
    map.addEventListener('pointermove', (event) => {
        const box = map.getBoundingClientRect();
        const x = Math.floor((event.clientX - box.left - LEFT) / PITCH);
        const y = Math.floor((event.clientY - box.top - TOP) / PITCH);
        if (y >= 0 && y < rows.length && x >= 0 && x < rows[y].marks.length) {
            show(y, x);
        }
    });
    map.addEventListener('pointerleave', () => {
        if (document.activeElement !== map) {
            cursor.setAttribute('visibility', 'hidden');
        }
    });
}

// The same as a table: a row per track with its sectors, their files and
// what is missing.
function tracksTable(words, rows, names, element) {
    const { t } = words;
    const table = element('table', { class: 'tracks' });
    const head = element('tr');
    for (const key of ['columnTrack', 'columnSectors', 'columnFiles', 'columnMissing']) {
        head.append(element('th', { scope: 'col' }, t(key)));
    }
    const thead = element('thead');
    thead.append(head);
    const body = element('tbody');
    for (const row of rows) {
        const tr = element('tr');
        const listed = row.marks.filter((mark) => mark.kind !== 'missing');
        const missing = row.marks.filter((mark) => mark.kind === 'missing');
        const files = [...new Set(listed.filter((mark) => mark.file >= 0)
            .map((mark) => names[mark.file]))];
        let sectors = row.there ? listed.map((mark) => words.t('sectorId', {
            c: mark.id[0], h: mark.id[1], r: mark.id[2], n: mark.id[3] })).join(', ')
            : t('trackAbsent');
        if (row.more) {
            sectors = t('trackMore', { sectors, count: listed.length });
        }
        tr.append(element('th', { scope: 'row' }, String(row.track)),
            element('td', {}, sectors || t('trackEmpty')),
            element('td', {}, words.list(files)),
            element('td', {}, words.list(missing.map((mark) => t('missingSector', {
                r: mark.id[2], name: names[mark.file] ?? '' })))));
        body.append(tr);
    }
    table.append(element('caption', {}, t('tracksCaption')), thead, body);
    return table;
}
