// Windows' reserved device names, the tool's one list (tool/reserved_names.txt,
// UTF-8, one a line), written into the page's names module where it holds the
// mark: the build does so, and the unit tests read the module the same way.
import { readFileSync } from 'node:fs';

export const RESERVED_NAMES_MARK = '[/* @RESERVED_NAMES@ */]';

export function reservedNames(path) {
    const list = readFileSync(path, 'utf8').split(/\r?\n/u).filter((line) => line !== '');
    if (list.length === 0 || list.some((name) => !/^[^\s./\\]+$/u.test(name))) {
        throw new Error(`${path} holds no list of plain names, one a line`);
    }
    return list;
}

// The module's text with the names in place of the mark, which it must hold once.
export function withReservedNames(text, names, path) {
    if (text.split(RESERVED_NAMES_MARK).length !== 2) {
        throw new Error(`${path} must hold ${RESERVED_NAMES_MARK} exactly once`);
    }
    return text.replace(RESERVED_NAMES_MARK, () => JSON.stringify(names));
}
