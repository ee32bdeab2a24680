// The page's words in one language: a message of the catalogues with its
// {placeholders} filled, lists, sizes, reasons, and the language a text is
// written in. The catalogues and the language come as arguments, so that
// nothing here needs a page.

// The language of a word that a catalogue lacks, and of a page whose reader
// prefers none of the catalogues.
export const FALLBACK_LANGUAGE = 'en';

// The language the page starts in: the one remembered, else the first of the
// browser's that has a catalogue, else the fallback.
export function preferredLanguage(catalogues, stored, tags) {
    if (typeof stored === 'string' && Object.hasOwn(catalogues, stored)) {
        return stored;
    }
    for (const tag of tags) {
        const base = String(tag).toLowerCase().split('-')[0];
        if (Object.hasOwn(catalogues, base)) {
            return base;
        }
    }
    return FALLBACK_LANGUAGE;
}

// Why something failed, by the error's name (a DOMException's, or the name a
// worker's message begins with).
const REASONS = {
    NotReadableError: 'reasonNotReadable',
    // Firefox's read of a File whose file is gone.
    AbortError: 'reasonNotReadable',
    NotFoundError: 'reasonNotFound',
    NotAllowedError: 'reasonNotAllowed',
    NoModificationAllowedError: 'reasonNotAllowed',
    SecurityError: 'reasonNotAllowed',
    QuotaExceededError: 'reasonNoSpace',
    InvalidModificationError: 'reasonBadName',
    EncodingError: 'reasonFolderFromFile',
};

// The words of `language`, a key of `catalogues`; a word its catalogue lacks
// is the fallback's.
export function makeWords(catalogues, language) {
    // The script that marks a text as written in a language, where one does.
    const scripts = Object.entries(catalogues).filter(([, messages]) => messages.script)
        .map(([lang, messages]) => [lang, new RegExp(messages.script, 'u')]);
    const lookUp = (key) => {
        for (const lang of [language, FALLBACK_LANGUAGE]) {
            const message = catalogues[lang]?.[key];
            if (message !== undefined) {
                return { lang, message };
            }
        }
        return { lang: language, message: key };
    };

    // The engine's rules and formats, each made once: making one costs more
    // than using it, and a collection's lines ask for thousands.
    const made = new Map();
    const format = (kind, lang, options) => {
        const key = `${kind} ${lang} ${JSON.stringify(options)}`;
        if (!made.has(key)) {
            made.set(key, new Intl[kind](lang, options));
        }
        return made.get(key);
    };

    // A message with its {placeholders} filled; a message with forms picks
    // the one for params.count by the plural rule of its language.
    function t(key, params = {}) {
        const { lang, message: found } = lookUp(key);
        let message = found;
        if (typeof message === 'object') {
            // "=1" is the form for exactly one, where the language says one
            // differently but has no plural form for it.
            const count = params.count ?? params.total ?? 0;
            const form = format('PluralRules', lang).select(count);
            message = message[`=${count}`] ?? message[form] ?? message.other;
        }
        return message.replace(/\{(\w+)\}/g, (_, name) => {
            const value = params[name];
            return typeof value === 'number' ? format('NumberFormat', lang).format(value)
                : String(value);
        });
    }

    // A list in the language's own way; where the language has a script of
    // its own, a word of another script stands apart from its words by a
    // space, as in the catalogue ("または .88d", "ディスク A").
    const ownScript = scripts.find(([lang]) => lang === language)?.[1];
    const ownLetter = (c) => ownScript?.test(c) && /\p{L}/u.test(c);
    const otherWord = (c) => /[\p{L}\p{N}.]/u.test(c) && !ownScript?.test(c);
    const apart = (before, after) => (ownLetter(before) && otherWord(after))
        || (otherWord(before) && ownLetter(after));
    function list(items, type = 'conjunction') {
        const parts = format('ListFormat', language, { style: 'long', type })
            .formatToParts(items);
        let text = '';
        for (const { value } of parts) {
            text += text && value && apart(text.at(-1), value[0]) ? ` ${value}` : value;
        }
        return text;
    }

    return {
        language,
        t,
        list,
        byteCount: (n) => t('size', { count: n }),
        // The language a text is written in, so that a screen reader voices it right.
        langOf: (text) => scripts.find(([, script]) => script.test(text))?.[0]
            ?? FALLBACK_LANGUAGE,
        reasonText(error) {
            const name = error?.name ?? /^(\w+)(?::|$)/u.exec(String(error ?? ''))?.[1];
            return t(REASONS[name] ?? 'reasonOther');
        },
        // A reason the tool gave, in every language it has: the page's own,
        // else the fallback's.
        reasonWords: (reasons) => reasons?.[language] ?? reasons?.[FALLBACK_LANGUAGE] ?? '',
        // A disk's letter as a person can read it: a byte that shows nothing
        // (a control, a space) by its code.
        letterText: (letter) => (letter.length !== 1
            || /^[\u0021-\u007e\u00a1-\uffff]$/u.test(letter) ? letter
            : `0x${letter.codePointAt(0).toString(16).toUpperCase().padStart(2, '0')}`),
    };
}
