// The names the page gives: which files are images, the zip of one image,
// and each image's folder in the zip of everything, every one a name that
// unpacks as itself and none that a file system takes for another.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { FolderPlacer, fitName, isImageName, portableSegment, sameNameKey, stem, zipName }
    from '../../page/names.mjs';
import { reservedNames } from '../catalogues.mjs';

const FILES = ['MUS00', 'PROG'];
// The folders of images placed in the order given, as the page places them.
const placeFolders = (images) => {
    const placer = new FolderPlacer(reservedNames);
    return images.map(({ path, files }) => placer.place(path, files));
};
const folderNames = (paths, files = FILES) => placeFolders(paths.map((path) => ({ path,
    files }))).map(({ name }) => name);

test('an image is known by its extension, in any letter case', () => {
    const cases = [['a.d88', true], ['A.D88', true], ['b.d77', true], ['c.88D', true],
        ['x/y.d88', true], ['d88', false], ['a.d88.txt', false], ['readme.md', false],
        ['a.d8', false]];
    for (const [name, want] of cases) {
        assert.equal(isImageName(name), want, name);
    }
});

test('the stem and the zip of an image', () => {
    const cases = [['game.d88', 'game', 'game.zip'], ['PROG', 'PROG', 'PROG.zip'],
        ['two sets.d88', 'two sets', 'two sets.zip'], ['a.b.d88', 'a.b', 'a.b.zip'],
        ['dir.x/game', 'dir.x/game', 'game.zip'], ['top/sub/c.d88', 'top/sub/c', 'c.zip'],
        ['.d88', '.d88', '.d88.zip'], ['コピー1.d88', 'コピー1', 'コピー1.zip'],
        // A zip a browser saves under the name offered: no name of dots alone,
        // no device, no character a system refuses, no folder of a backslash.
        ['...d88', '..', '__.zip'], ['CON.d88', 'CON', 'CON_.zip'], ['a:b?.d88', 'a:b?', 'a_b_.zip'],
        ['back\\slash.d88', 'back\\slash', 'slash.zip']];
    for (const [path, wantStem, wantZip] of cases) {
        assert.equal(stem(path), wantStem, path);
        assert.equal(zipName(path, reservedNames), wantZip, path);
    }
});

test('a segment that would not unpack as itself becomes one that does', () => {
    const cases = [['a\\b', 'a_b'], ['CON', 'CON_'], ['con.txt', 'con_.txt'],
        ['nul.tar', 'nul_.tar'], ['a:b?', 'a_b_'], ['com1 ', 'com1_'], ['COM¹', 'COM¹_'],
        ['LPT9.x', 'LPT9_.x'], ['conin$', 'conin$_'], ['console', 'console'], ['game.', 'game_'],
        ['game. ', 'game__'], ['..', '__'], ['a\u0000b\u001f\u007f', 'a_b__'],
        ['<>"|*', '_____'], ['plain name', 'plain name'], ['ディスク', 'ディスク']];
    for (const [segment, want] of cases) {
        assert.equal(portableSegment(segment, reservedNames), want, JSON.stringify(segment));
    }
});

test('every name of the tool\'s list of devices is avoided, in any case, with any extension', () => {
    assert.ok(reservedNames.length > 0);
    for (const device of reservedNames) {
        for (const name of [device, device.toLowerCase(), `${device}.d88`, `${device} .x.y`]) {
            const portable = portableSegment(name, reservedNames);
            assert.ok(portable.startsWith(`${name.split('.')[0].trimEnd()}_`), `${name}: ${portable}`);
        }
    }
    assert.equal(portableSegment('CONSOLE', reservedNames), 'CONSOLE');
    assert.equal(portableSegment('CON', []), 'CON', 'the names are the list\'s');
});

test('each image\'s folder: portable, and numbered where it would meet another', () => {
    const cases = [
        { paths: ['...d88', 'a\\b.d88', 'CON.d88', 'game..d88', 'game. .d88', 'nul.tar.d88',
            'a:b?.d88', 'com1 .d88'],
        want: ['__', 'a/b', 'CON_', 'game_', 'game__', 'nul_.tar', 'a_b_', 'com1_'] },
        // A backslash separates folders, as Chromium reads it, in every engine.
        { paths: ['top/back\\slash.d88', 'top/back/slash.d88', 'x\\y/z.d88'],
            want: ['top/back/slash', 'top/back/slash (2)', 'x/y/z'] },
        // Letter case ignored: one folder each.
        { paths: ['disk.d88', 'disk.D88', 'Disk.d88'], want: ['disk', 'disk (2)', 'Disk (3)'] },
        // A file where a folder would go, and a folder where a file is.
        { paths: ['top/x/PROG.d88', 'top/x.d88'], want: ['top/x/PROG', 'top/x (2)'] },
        { paths: ['w/x.d88', 'w/x/PROG.d88'], want: ['w/x', 'w/x/PROG (2)'] },
        // Two images of one name from two folders.
        { paths: ['disk.d88', 'disk.d88'], want: ['disk', 'disk (2)'] },
        { paths: ['disk.d88', 'disk (2).d88', 'disk.d88'],
            want: ['disk', 'disk (2)', 'disk (3)'] },
        { paths: ['a/b/c.d88', 'a/b/d.d88', 'A/B/C.d88'], want: ['a/b/c', 'a/b/d', 'A/B/C (2)'] },
        { paths: ['', '/'], want: ['_', '_ (2)'] },
        // An NFD name and its NFC twin are one name to a file system that
        // ignores case (and normalises, as macOS does).
        { paths: ['cafe\u0301.d88', 'caf\u00e9.d88'], want: ['cafe\u0301', 'caf\u00e9 (2)'] },
        { paths: ['Ａ.d88', 'ａ.d88'], want: ['Ａ', 'ａ (2)'] },
        // Letters one only in their case fold: final and other sigma, long s.
        { paths: ['ς.d88', 'σ.d88', 'Σ.d88'], want: ['ς', 'σ (2)', 'Σ (3)'] },
        { paths: ['ſ.d88', 's.d88', 'S.d88'], want: ['ſ', 's (2)', 'S (3)'] },
        { paths: ['ſ/a.d88', 'S/A.d88'], want: ['ſ/a', 'S/A (2)'] },
    ];
    for (const { paths, want } of cases) {
        assert.deepEqual(folderNames(paths), want, paths.join(' | '));
    }
    // A folder meets a file only where the image gives that file.
    assert.deepEqual(folderNames(['top/x/PROG.d88', 'top/x.d88'], ['MUS00']),
        ['top/x/PROG', 'top/x']);
});

test('whatever the names, no two members of the zip are one name to a file system', () => {
    const paths = ['disk.d88', 'DISK.d88', 'disk/PROG.d88', 'disk/prog.d88', 'x.d88', 'x/mus00.d88',
        'cafe\u0301/a.d88', 'caf\u00e9/A.d88', 'CON.d88', 'con.d88', 'con_.d88'];
    const members = placeFolders(paths.map((path) => ({ path, files: FILES })))
        .flatMap(({ name, files }) => files.map((file) => `${name}/${file}`));
    const keys = members.map(sameNameKey);
    assert.equal(new Set(keys).size, keys.length, members.join(' | '));
    for (const key of keys) {
        assert.ok(!keys.some((other) => other.startsWith(`${key}/`)), `${key}: a file and a folder`);
    }
});

test('the files of a folder keep their order and become portable', () => {
    assert.deepEqual(placeFolders([{ path: 'g.d88', files: ['PROG', 'a:b', 'CON'] }]),
        [{ name: 'g', files: ['PROG', 'a_b', 'CON_'] }]);
});

test('names one to a file system have one key: case, normal form and case fold ignored', () => {
    const groups = [['disk.d88', 'DISK.d88', 'Disk.D88'], ['cafe\u0301', 'caf\u00e9', 'CAF\u00c9'],
        ['ς', 'σ', 'Σ'], ['ſ', 's', 'S'], ['ｄｉｓｋ', 'ＤＩＳＫ'], ['a/b', 'A/B']];
    for (const group of groups) {
        assert.equal(new Set(group.map(sameNameKey)).size, 1, group.join(' '));
    }
    const keys = groups.map((group) => sameNameKey(group[0]));
    assert.equal(new Set(keys).size, keys.length, 'and names that differ keep their own');
});

// The bytes of UTF-8 and the units of UTF-16 of a name.
const bytes = (name) => new TextEncoder().encode(name).length;

test('a name too long to unpack is shortened, keeping its beginning, ending and suffix', () => {
    const cases = [
        ['a'.repeat(300), ''], ['a'.repeat(300), ' (2)'], ['ゲーム'.repeat(100), ''],
        ['ゲーム'.repeat(100), '.zip'], ['𝄞'.repeat(200), ''], ['e\u0301'.repeat(200), ' (12)'],
        [`${'x'.repeat(250)} Disk 1`, ''], [`${'x'.repeat(250)} Disk 1`, ' (2)'],
    ];
    for (const [name, suffix] of cases) {
        const fitted = fitName(name, suffix);
        const what = `${name.slice(0, 12)}… ${suffix}`;
        assert.ok(bytes(fitted) <= 255 && fitted.length <= 255, `${what}: ${bytes(fitted)} bytes`);
        assert.ok(bytes(fitted) > 200, `${what}: only as short as it must be`);
        assert.ok(fitted.endsWith(suffix) && fitted.startsWith(name.slice(0, 8)), what);
        assert.ok(fitted.slice(0, fitted.length - suffix.length).endsWith(name.slice(-6)), what);
        // No character cut in two: no lone surrogate, no accent without its letter.
        assert.ok(fitted.isWellFormed(), what);
        assert.doesNotMatch(fitted, /…\u0301/u, what);
    }
    // Short enough: as it is.
    for (const name of ['', 'game', 'x'.repeat(255), 'ゲ'.repeat(85)]) {
        assert.equal(fitName(name), name);
    }
    assert.equal(fitName('ゲ'.repeat(86)).length < 86, true, '258 bytes is too long');
});

test('in the zip of everything every segment fits, and names shortened alike are numbered',
    () => {
        const long = (ending) => `${'ロングネーム'.repeat(20)}${ending}`;
        const folders = placeFolders([long(' Disk 1.d88'), long(' Disk 2.d88'),
            `${long(' Disk 1')}/${long(' Disk 1.d88')}`, long(' Disk 1.d88'),
            `${'x'.repeat(300)}.d88`, `${'x'.repeat(300)}.d88`]
            .map((path) => ({ path, files: ['PROG', 'y'.repeat(400)] })));
        const names = folders.map(({ name }) => name);
        for (const { name, files } of folders) {
            for (const segment of [...name.split('/'), ...files]) {
                assert.ok(bytes(segment) <= 255 && segment.length <= 255, segment);
            }
        }
        assert.ok(names[0].endsWith(' Disk 1') && names[1].endsWith(' Disk 2'), names.join(' | '));
        assert.ok(names[3].endsWith(' Disk 1 (2)'), names[3]);
        assert.ok(names[5].endsWith(' (2)') && names[4] !== names[5], names[5]);
        assert.equal(new Set(names.map(sameNameKey)).size, names.length);
    });

test('a folder is placed once: a copy of the placer goes on without changing it', () => {
    const placer = new FolderPlacer(reservedNames);
    assert.equal(placer.place('disk.d88', FILES).name, 'disk');
    const ahead = placer.copy();
    assert.equal(ahead.place('disk.d88', FILES).name, 'disk (2)');
    assert.equal(ahead.place('DISK.d88', FILES).name, 'DISK (3)');
    assert.equal(placer.place('Disk.d88', FILES).name, 'Disk (2)');
});
