// Appended inside the tool's module factory: main as a call that may wait.
// On a page from file:// in some engines the worker cannot read the user's
// File itself, so a read there waits (Asyncify) while the page slices the
// file; everywhere else no read waits and main resolves at once. The
// driver's notes of the run come through Module.onFact (web/record_channel.cpp).
/* global _d88cut_observe, ccall, stackAlloc, allocateUTF8OnStack, thisProgram, HEAP32, exit, ExitStatus,
   Asyncify */

// `d88cut ARGS...` as a process runs it: main, then the runtime's exit, which
// flushes stdio and runs the globals' destructors. Resolves with the status.
Module['runMain'] = function (args) {
    var argc = args.length + 1;
    var argv = stackAlloc((argc + 1) * 4);
    HEAP32[argv >> 2] = allocateUTF8OnStack(thisProgram);
    for (var i = 1; i < argc; i++) {
        HEAP32[(argv >> 2) + i] = allocateUTF8OnStack(args[i - 1]);
    }
    HEAP32[(argv >> 2) + argc] = 0;
    _d88cut_observe();
    var exited = function (status) {
        try {
            exit(status, true);
        } catch (e) {
            if (!(e instanceof ExitStatus)) {
                throw e;
            }
        }
        return status;
    };
    return ccall('main', 'number', ['number', 'number'], [argc, argv], { async: true })
        .then(exited, function (e) {
            if (e instanceof ExitStatus) {
                return e.status;
            }
            throw e;
        });
};

Module['Asyncify'] = Asyncify;
