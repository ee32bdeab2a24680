// The import through which the driver's notes of a run (web/record_channel.cpp) reach
// the worker: each as a JSON text, with the bytes that go with it (a copy, or
// null), handed to Module.onFact where it is set. The text is decoded by its
// length alone: it holds no NUL to look for.
/* global mergeInto, LibraryManager, HEAPU8, Module, factText */
mergeInto(LibraryManager.library, {
    d88cut_tell_fact__postset: 'var factText = new TextDecoder();',
    d88cut_tell_fact: function (json, length, bytes, bytesLength) {
        if (Module['onFact']) {
            Module['onFact'](factText.decode(HEAPU8.subarray(json, json + length)),
                bytesLength > 0 ? HEAPU8.slice(bytes, bytes + bytesLength) : null);
        }
    },
});
