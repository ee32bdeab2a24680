// The names the page gives: which files are images, the zip of one image,
// and each image's folder in the zip of everything, every one a name that
// unpacks as itself and none that a file system takes for another.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { isImageName, placeFolders, portableSegment, sameNameKey, sharedNames, stem, zipName }
    from '../../page/names.mjs';

const FILES = ['MUS00', 'PROG'];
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
        ['.d88', '.d88', '.d88.zip'], ['コピー1.d88', 'コピー1', 'コピー1.zip']];
    for (const [path, wantStem, wantZip] of cases) {
        assert.equal(stem(path), wantStem, path);
        assert.equal(zipName(path), wantZip, path);
    }
});

test('a segment that would not unpack as itself becomes one that does', () => {
    const cases = [['a\\b', 'a_b'], ['CON', 'CON_'], ['con.txt', 'con_.txt'],
        ['nul.tar', 'nul_.tar'], ['a:b?', 'a_b_'], ['com1 ', 'com1_'], ['COM¹', 'COM¹_'],
        ['LPT9.x', 'LPT9_.x'], ['conin$', 'conin$_'], ['console', 'console'], ['game.', 'game_'],
        ['game. ', 'game__'], ['..', '__'], ['a\u0000b\u001f\u007f', 'a_b__'],
        ['<>"|*', '_____'], ['plain name', 'plain name'], ['ディスク', 'ディスク']];
    for (const [segment, want] of cases) {
        assert.equal(portableSegment(segment), want, JSON.stringify(segment));
    }
});

test('each image\'s folder: portable, and numbered where it would meet another', () => {
    const cases = [
        { paths: ['...d88', 'a\\b.d88', 'CON.d88', 'game..d88', 'game. .d88', 'nul.tar.d88',
            'a:b?.d88', 'com1 .d88'],
        want: ['__', 'a_b', 'CON_', 'game_', 'game__', 'nul_.tar', 'a_b_', 'com1_'] },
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

test('results of one name (letter case and normal form ignored) are marked shared', () => {
    assert.deepEqual(sharedNames(['disk.d88', 'a.d88', 'DISK.d88', 'cafe\u0301', 'caf\u00e9', 'b']),
        [true, false, true, true, true, false]);
    assert.deepEqual(sharedNames([]), []);
});
