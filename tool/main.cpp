// d88cut: recognises the product's disks in a D88 image and cuts PROG and
// MUS00 to MUS11 from disk A into the current directory.
#include "console.h"
#include "cut.h"
#include "d88image.h"
#include "drop.h"
#include "entry.h"
#include "folder.h"
#include "output_file.h"
#include "path_limits.h"
#include "product.h"
#include "tell.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

const char DEFAULT_PROGRAM_NAME[] = "d88cut";
// A line that names a path: room for the longest a Windows command line gives.
constexpr size_t LINE_CAPACITY = PATH_BYTES + 512;

D88Image image;
// Never cleared: every read lands at its start and overwrites only what it
// delivers.
uint8_t sectorBuffer[SECTOR_BUFFER_SIZE];
NativeFile outFile = NO_FILE;
// The image as given, for messages, and as the open file, so that no output
// is written over it whatever names or links lead to it.
const char* imagePath = nullptr;
FileIdentity imageIdentity;
// Where the files go and what they must never be written over.
CutPlace place;

// A failure of the system (a read, a write) makes the run end with status 1.
bool failed = false;
int standardOutputError = 0;
bool readErrorReported = false;
// Files announced by their cutting line, and of them the files written.
int32_t filesStarted = 0;
int32_t filesWritten = 0;

// A line that names what the user typed (a path, the program's name), formed
// first so that a console gets it whole as text. One too long for the buffer
// goes out as bytes.
template <typename... Arguments>
void printNamed(std::FILE* stream, const char* format, Arguments... arguments)
{
    static char line[LINE_CAPACITY];
    const int length = std::snprintf(line, sizeof line, format, arguments...);
    if (length >= 0 && static_cast<size_t>(length) < sizeof line) {
        console::writeText(stream, line, static_cast<size_t>(length));
    } else {
        (void)std::fprintf(stream, format, arguments...);
    }
}

void reportWriteError(const char* fileName, int error)
{
    std::fprintf(stderr, "cannot write %s: %s\n", fileName, std::strerror(error));
    failed = true;
}

// Said once, the first time a read of the image is seen to have failed; the
// run goes on with what can be read.
void reportReadError()
{
    if (readErrorReported || image.readError() == 0) {
        return;
    }
    printNamed(stderr, "cannot read %s: %s\n", imagePath, std::strerror(image.readError()));
    readErrorReported = true;
    failed = true;
}

void reportIsTheImage(const char* fileName)
{
    std::fprintf(stderr, "cannot write %s: it is the image being read\n", fileName);
    failed = true;
}

void reportIsKept(const char* fileName)
{
    std::fprintf(stderr, "cannot write %s: it is another of the images given\n", fileName);
    failed = true;
}

bool isKept(const FileIdentity& identity)
{
    for (size_t k = 0; k < place.keptCount; ++k) {
        if (sameFile(identity, place.kept[k])) {
            return true;
        }
    }
    return false;
}

bool namesKept(const char* name)
{
    for (size_t k = 0; k < place.keptCount; ++k) {
        if (namesFile(name, place.kept[k])) {
            return true;
        }
    }
    return false;
}

// The name an output is opened by: in the folder given, by its whole path,
// so that no current folder (and its length limit) is involved.
const char* outputPath(const char* fileName)
{
    static char path[PATH_BYTES + sizeof CutFile::name + 1];
    if (place.folder == nullptr) {
        return fileName;
    }
    const int length =
        std::snprintf(path, sizeof path, "%s%c%s", place.folder, PATH_SEPARATOR, fileName);
    return length > 0 && static_cast<size_t>(length) < sizeof path ? path : nullptr;
}

// A C library that writes each line at once (msvcrt does, to a file) fails
// there, not at the flush: the reason is kept from the first failure.
void noteStandardOutputError()
{
    if (standardOutputError == 0 && std::ferror(stdout) != 0) {
        standardOutputError = errno;
    }
}

bool extractFile(const char* fileName, int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                 int32_t skip, int32_t length)
{
    const int32_t got = image.readSectors(track, c, h, r, n, sectorBuffer, skip + length);
    reportReadError();
    if (got <= 0) {
        return false;
    }
    std::printf("cutting ... %s\n", fileName);
    noteStandardOutputError();
    ++filesStarted;

    // A run that ended early writes only what it read, never the stale bytes
    // that earlier reads left behind it in the buffer.
    const int32_t count = got > skip ? got - skip : 0;

    int error = ENAMETOOLONG;
    FileIdentity outIdentity;
    const char* outName = outputPath(fileName);
    outFile = outName == nullptr ? NO_FILE : openOutputFile(outName, &outIdentity, &error);
    if (outFile == NO_FILE) {
        if (outName != nullptr && namesFile(outName, imageIdentity)) {
            reportIsTheImage(fileName);
        } else if (outName != nullptr && namesKept(outName)) {
            reportIsKept(fileName);
        } else {
            reportWriteError(fileName, error);
        }
        return false;
    }
    // Asked of the file now open, which is the one written: no rename or
    // link made after the image was opened can slip the image in.
    if (sameFile(outIdentity, imageIdentity)) {
        closeOutputFile(outFile, &error);
        outFile = NO_FILE;
        reportIsTheImage(fileName);
        return false;
    }
    if (isKept(outIdentity)) {
        closeOutputFile(outFile, &error);
        outFile = NO_FILE;
        reportIsKept(fileName);
        return false;
    }
    const bool written =
        replaceOutputFile(outFile, sectorBuffer + skip, static_cast<size_t>(count), &error);
    if (!written) {
        // Emptied through the handle, the file written keeps nothing, even
        // when the name is a link that the removal below takes away alone.
        int emptyError = 0;
        (void)emptyOutputFile(outFile, &emptyError);
    }
    int closeError = 0;
    const bool closed = closeOutputFile(outFile, &closeError);
    outFile = NO_FILE;
    if (!written || !closed) {
        // A truncated file must not be left looking like a good one.
        reportWriteError(fileName, written ? closeError : error);
        int removeError = 0;
        if (!removeOutputFile(outName, &removeError)) {
            std::fprintf(stderr, "cannot remove %s: %s\n", fileName, std::strerror(removeError));
        }
        return false;
    }
    if (count < length) {
        std::fprintf(stderr, "%s: only %d of %d bytes could be read\n", fileName,
                     static_cast<int>(count), static_cast<int>(length));
    }
    return true;
}

bool extractFile(const char* fileName, const ExtractRow& row)
{
    return extractFile(fileName, row.track, row.c, row.h, row.r, row.n, row.skip, row.length);
}

// Runs for a recognised disk while it is selected; cuts only from disk A.
void extractDiskA(CutOutcome& outcome)
{
    if (sectorBuffer[0] != LETTER_A) {
        return;
    }
    for (int32_t k = 0; k < CUT_FILE_COUNT; ++k) {
        const CutFile& file = CUT_FILES.files[k];
        const int32_t started = filesStarted;
        const bool written = extractFile(file.name, file.row);
        filesWritten += written ? 1 : 0;
        // A later disk A that finds no file leaves the earlier one's result.
        if (written) {
            outcome.files[k] = FileResult::Written;
        } else if (filesStarted > started) {
            outcome.files[k] = FileResult::Failed;
        }
    }
}

bool isRecognised(int32_t got)
{
    return got >= ID_MIN_LENGTH &&
           std::memcmp(sectorBuffer + 1, diskSignature, SIGNATURE_LENGTH) == 0;
}

// Output still in the buffer goes out now, so that a failure to write it (a
// full disk, a closed pipe) is seen and told, not lost at exit.
void finishStandardOutput()
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (!flushed && standardOutputError == 0) {
        standardOutputError = errno;
    }
    if (!flushed || std::ferror(stdout) != 0) {
        const int error = standardOutputError != 0 ? standardOutputError : EIO;
        std::fprintf(stderr, "cannot write standard output: %s\n", std::strerror(error));
        failed = true;
    }
}

// Standard error is unbuffered: a write that failed has set its error flag.
// Nothing can be said then, but the run did not go as it should.
void finishStandardError()
{
    if (std::ferror(stderr) != 0) {
        failed = true;
    }
}

} // namespace

CutOutcome cutImage(const char* path, const CutPlace& where)
{
    imagePath = path;
    place = where;
    failed = false;
    readErrorReported = false;
    filesStarted = 0;
    filesWritten = 0;
    CutOutcome outcome;
    if (!image.open(place.openAs != nullptr ? place.openAs : imagePath)) {
        console::writeMessage(stderr, OPEN_FAILED_MESSAGE, sizeof OPEN_FAILED_MESSAGE - 1);
        tellOpenFailureReason(imagePath, place.openAs);
        outcome.failed = true;
        return outcome;
    }
    outcome.opened = true;
    imageIdentity = image.fileIdentity();
    reportReadError();

    const int32_t disks = image.diskCount();
    for (int32_t i = 0; i < disks; ++i) {
        image.selectDisk(i);
        image.setSectorRange(FIRST_SECTOR, LAST_SECTOR);
        const int32_t got =
            image.readSector(ID_TRACK, ID_C, ID_H, ID_R, ID_N, sectorBuffer, ID_READ_SIZE);
        reportReadError();
        if (!isRecognised(got)) {
            continue;
        }
        // The line is formatted first so that a terminal gets it converted whole;
        // a zero letter byte counts too.
        char line[sizeof RECOGNISED_FORMAT];
        const int length = std::snprintf(line, sizeof line, RECOGNISED_FORMAT, sectorBuffer[0]);
        console::writeMessage(stderr, line, static_cast<size_t>(length));
        extractDiskA(outcome);
    }
    outcome.filesWritten = filesWritten;
    outcome.filesFailed = filesStarted - filesWritten;
    outcome.failed = failed;
    return outcome;
}

int toolMain(int argc, char* argv[])
{
    // Messages go out as they are written, in order with the files, as the C
    // standard means standard error to; some C libraries buffer it when it
    // is a file or a pipe.
    (void)std::setvbuf(stderr, nullptr, _IONBF, 0);
    chooseUserLanguage();
    // Images dropped onto the tool, or a double click: a window of its own
    // that closes with the process, so the tool says what happened and waits.
    if (console::startedByExplorer()) {
        const int status = argc > 1 ? dropImages(argc - 1, argv + 1) : dropImages(0, argv);
        finishStandardOutput();
        const char* prompt = messageText(userLanguage(), Message::PressAnyKey);
        console::waitForKey(prompt, std::strlen(prompt));
        return status != 0 || failed ? 1 : 0;
    }
    // Some systems start a program without a name, or with an empty one.
    const char* program =
        argc > 0 && argv[0] != nullptr && argv[0][0] != '\0' ? argv[0] : DEFAULT_PROGRAM_NAME;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
                      console::isPlatformHelpSwitch(argv[1]))) {
        tellHelp(stdout, program);
        noteStandardOutputError();
        finishStandardOutput();
        return failed ? 1 : 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("d88cut " D88CUT_VERSION);
        noteStandardOutputError();
        finishStandardOutput();
        return failed ? 1 : 0;
    }
    if (argc != 2) {
        printNamed(stderr, "Usage: %s [d88file]\n", program);
        return 1;
    }
    const CutOutcome outcome = cutImage(argv[1]);
    if (!outcome.opened) {
        return 1;
    }
    finishStandardOutput();
    finishStandardError();
    return failed ? 1 : 0;
}
