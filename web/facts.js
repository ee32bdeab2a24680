// The import through which the driver's notes of a run (web/record_channel.cpp) reach
// the worker: each as a JSON text, handed to Module.onFact where it is set.
/* global mergeInto, LibraryManager, UTF8ToString, Module */
mergeInto(LibraryManager.library, {
    d88cut_tell_fact: function (json, length) {
        if (Module['onFact']) {
            Module['onFact'](UTF8ToString(json, length));
        }
    },
});
