// d88cut: recognises the product's disks in a D88 image and cuts PROG and
// MUS00 to MUS11 from disk A into the current directory. The process itself:
// its switches, the usage, the cut or the drop, and the exit status.
#include "close_streams.h"
#include "console.h"
#include "cut.h"
#include "drop.h"
#include "entry.h"
#include "tell.h"

#include <cstdio>
#include <cstring>

namespace {

const char DEFAULT_PROGRAM_NAME[] = "d88cut";

} // namespace

int toolMain(int argc, char* argv[])
{
    // Messages go out as they are written, in order with the files, as the C
    // standard means standard error to; some C libraries buffer it when it
    // is a file or a pipe.
    (void)std::setvbuf(stderr, nullptr, _IONBF, 0);
    chooseUserLanguage();
    // Images dropped onto the tool, or a double click: a window of its own
    // that closes with the process, so the tool says what happened and waits.
    // Where no such window exists the drop is not even linked in.
    if constexpr (console::HAS_WINDOWS_OF_ITS_OWN) {
        if (console::startedForTheUser()) {
            const int status = argc > 1 ? dropImages(argc - 1, argv + 1) : dropImages(0, argv);
            const bool written = finishStandardOutput();
            const char* prompt = messageText(userLanguage(), Message::PressAKey);
            console::waitForKey(prompt, std::strlen(prompt));
            return status != 0 || !written ? 1 : 0;
        }
    }
    // Some systems start a program without a name, or with an empty one.
    const char* program =
        argc > 0 && argv[0] != nullptr && argv[0][0] != '\0' ? argv[0] : DEFAULT_PROGRAM_NAME;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
                      console::isPlatformHelpSwitch(argv[1]))) {
        tellHelp(stdout, program);
        noteStandardOutputError();
        return finishStandardOutput() ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("d88cut " D88CUT_VERSION);
        noteStandardOutputError();
        return finishStandardOutput() ? 0 : 1;
    }
    if (argc != 2) {
        report(stderr, Message::Usage, {{"program", program}}, "Usage: %s [d88file]\n", program);
        return 1;
    }
    const CutOutcome outcome = cutImage(argv[1], CutPlace::currentFolder());
    if (!outcome.opened) {
        return 1;
    }
    // Both streams are finished whatever the cut gave: a failed flush is
    // told on standard error, which is then asked.
    const bool outputWritten = finishStandardOutput();
    const bool errorWritten = finishStandardError();
    return outcome.failed || !outputWritten || !errorWritten ? 1 : 0;
}
