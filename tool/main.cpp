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
#include "survey.h"
#include "tell.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace {

const char DEFAULT_PROGRAM_NAME[] = "d88cut";

D88Image image;
// Zero when a cut starts, as at program start, and never cleared during one:
// every read lands at its start and overwrites only what it delivers.
uint8_t sectorBuffer[SECTOR_BUFFER_SIZE];
NativeFile outFile = NO_FILE;
// The image as given, for messages, and as the open file, so that no output
// is written over it whatever names or links lead to it.
const char* imagePath = nullptr;
FileIdentity imageIdentity;
// Where the files go, and the files this cut has created there.
CutPlace place = CutPlace::currentFolder();
FileIdentity created[CUT_FILE_COUNT];
// What came of the image, for the front ends that tell it.
ImageRecord record;

// A failure of the system (a read, a write) makes the run end with status 1.
bool failed = false;
int standardOutputError = 0;
bool readErrorReported = false;
// Files announced by their cutting line, and of them the files written.
int32_t filesStarted = 0;
int32_t filesWritten = 0;

// A line of the messages table: a file or a pipe gets its bytes as they
// stand, for the programs that read them; a person at a terminal or a
// console reads the same line in the user's language.
template <typename... Arguments>
void report(std::FILE* stream, Message message, std::initializer_list<MessageArgument> words,
            const char* format, Arguments... arguments)
{
    if (console::isTerminal(stream)) {
        say(stream, message, 0, words);
    } else {
        (void)std::fprintf(stream, format, arguments...);
    }
}

void reportWriteError(int32_t index, const char* fileName, int error)
{
    report(stderr, Message::CannotWrite, {{"file", fileName}, reasonArgument(error)},
           "cannot write %s: %s\n", fileName, std::strerror(error));
    failed = true;
    noteFact(record, Fact::CannotWrite, Stream::Error, index, error);
}

// Said once, the first time a read of the image is seen to have failed; the
// run goes on with what can be read.
void reportReadError()
{
    if (readErrorReported || image.readError() == 0) {
        return;
    }
    const int error = image.readError();
    report(stderr, Message::CannotRead, {{"path", imagePath}, reasonArgument(error)},
           "cannot read %s: %s\n", imagePath, std::strerror(error));
    readErrorReported = true;
    record.readError = image.readError();
    noteFact(record, Fact::ReadError, Stream::Error);
    failed = true;
}

void reportIsTheImage(int32_t index, const char* fileName)
{
    report(stderr, Message::IsTheImage, {{"file", fileName}},
           "cannot write %s: it is the image being read\n", fileName);
    failed = true;
    noteFact(record, Fact::IsTheImage, Stream::Error, index);
}

// The name an output is opened by: in the folder given, by its whole path,
// so that no current folder (and its length limit) is involved.
const char* outputPath(const char* fileName)
{
    static char path[PATH_BYTES + sizeof CutFile::name + 1];
    if (place.folder() == nullptr) {
        return fileName;
    }
    const int length =
        std::snprintf(path, sizeof path, "%s%c%s", place.folder(), PATH_SEPARATOR, fileName);
    return length > 0 && static_cast<size_t>(length) < sizeof path ? path : nullptr;
}

// What became of file index, noted and told.
void noteFileDone(int32_t index, FileState state, int32_t written, int error = 0)
{
    noteFile(record, index, state, written, error);
    noteFact(record, Fact::FileDone, Stream::None, index);
}

// A C library that writes each line at once (msvcrt does, to a file) fails
// there, not at the flush: the reason is kept from the first failure.
void noteStandardOutputError()
{
    if (standardOutputError == 0 && std::ferror(stdout) != 0) {
        standardOutputError = errno;
    }
}

// The file opened for writing: in the current folder whatever has its name;
// in a folder made new, a file this cut creates, or one it has created
// there before (the files of an earlier disk A, which a later one replaces).
NativeFile openOutput(int32_t index, const char* name, FileIdentity* identity, int* error)
{
    if (!place.createsNew()) {
        return openOutputFile(name, identity, error);
    }
    if (created[index].known) {
        *identity = created[index];
        return reopenOwnFile(name, created[index], error);
    }
    const NativeFile file = createNewFile(name, identity, error);
    if (file != NO_FILE) {
        created[index] = *identity;
    }
    return file;
}

bool extractFile(int32_t index, const char* fileName, int32_t track, int32_t c, int32_t h,
                 int32_t r, int32_t n, int32_t skip, int32_t length)
{
    const int32_t got = image.readSectors(track, c, h, r, n, sectorBuffer, skip + length);
    reportReadError();
    if (got <= 0) {
        noteFileDone(index, FileState::Unreadable, 0);
        return false;
    }
    report(stdout, Message::Cutting, {{"file", fileName}}, "cutting ... %s\n", fileName);
    noteStandardOutputError();
    noteFact(record, Fact::Cutting, Stream::Output, index);
    ++filesStarted;

    // A run that ended early writes only what it read, never the stale bytes
    // that earlier reads left behind it in the buffer.
    const int32_t count = got > skip ? got - skip : 0;

    int error = ENAMETOOLONG;
    FileIdentity outIdentity;
    const char* outName = outputPath(fileName);
    outFile = outName == nullptr ? NO_FILE : openOutput(index, outName, &outIdentity, &error);
    if (outFile == NO_FILE) {
        if (outName != nullptr && namesFile(outName, imageIdentity)) {
            reportIsTheImage(index, fileName);
        } else {
            reportWriteError(index, fileName, error);
        }
        noteFileDone(index, FileState::NotWritten, 0, error);
        return false;
    }
    // Asked of the file now open, which is the one written: no rename or
    // link made after the image was opened can slip the image in.
    if (sameFile(outIdentity, imageIdentity)) {
        closeOutputFile(outFile, &error);
        outFile = NO_FILE;
        reportIsTheImage(index, fileName);
        noteFileDone(index, FileState::NotWritten, 0);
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
        const int writeError = written ? closeError : error;
        reportWriteError(index, fileName, writeError);
        int removeError = 0;
        created[index] = FileIdentity{};
        if (!removeOutputFile(outName, &removeError)) {
            report(stderr, Message::CannotRemove, {{"file", fileName}, reasonArgument(removeError)},
                   "cannot remove %s: %s\n", fileName, std::strerror(removeError));
            noteFact(record, Fact::CannotRemove, Stream::Error, index, removeError);
        }
        noteFileDone(index, FileState::NotWritten, 0, writeError);
        return false;
    }
    noteFile(record, index, count < length ? FileState::Short : FileState::Cut, count, 0);
    if (count < length) {
        char read[16];
        char wanted[16];
        (void)std::snprintf(read, sizeof read, "%d", static_cast<int>(count));
        (void)std::snprintf(wanted, sizeof wanted, "%d", static_cast<int>(length));
        report(stderr, Message::ShortRead, {{"file", fileName}, {"got", read}, {"length", wanted}},
               "%s: only %s of %s bytes could be read\n", fileName, read, wanted);
        noteFact(record, Fact::ShortRead, Stream::Error, index);
    }
    noteFact(record, Fact::FileDone, Stream::None, index);
    return true;
}

bool extractFile(int32_t index, const CutFile& file)
{
    const ExtractRow& row = file.row;
    return extractFile(index, file.name, row.track, row.c, row.h, row.r, row.n, row.skip,
                       row.length);
}

// Runs for a recognised disk while it is selected; cuts only from disk A.
void extractDiskA()
{
    if (sectorBuffer[0] != LETTER_A) {
        return;
    }
    for (int32_t i = 0; i < CUT_FILE_COUNT; ++i) {
        const bool written = extractFile(i, CUT_FILES.files[i]);
        filesWritten += written ? 1 : 0;
    }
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
        report(stderr, Message::CannotWriteOutput, {reasonArgument(error)},
               "cannot write standard output: %s\n", std::strerror(error));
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

// Each cut starts from the state of a process that has just started, so a
// drop's second image is cut as if alone: no error, count or sector of the
// first is seen. (The image reader forgets the last image when it opens the
// next.) Only standard output's error is kept: it is the stream's, told once
// at the end of the process.
void startCut(const char* path, const CutPlace& where)
{
    imagePath = path;
    place = where;
    std::fill(std::begin(created), std::end(created), FileIdentity{});
    imageIdentity = FileIdentity{};
    outFile = NO_FILE;
    std::memset(sectorBuffer, 0, sizeof sectorBuffer);
    failed = false;
    readErrorReported = false;
    filesStarted = 0;
    filesWritten = 0;
    startRecord(record);
}

} // namespace

CutOutcome cutImage(const char* path, const CutPlace& where)
{
    startCut(path, where);
    CutOutcome outcome;
    const char* openAs = place.openAs() != nullptr ? place.openAs() : imagePath;
    if (!image.open(openAs)) {
        console::writeMessage(stderr, OPEN_FAILED_MESSAGE, sizeof OPEN_FAILED_MESSAGE - 1);
        noteFact(record, Fact::CannotOpen, Stream::Error);
        tellOpenFailureReason(imagePath, openAs);
        outcome.failed = true;
        noteFact(record, Fact::Finished, Stream::None);
        return outcome;
    }
    outcome.opened = true;
    record.opened = true;
    imageIdentity = image.fileIdentity();
    reportReadError();

    const int32_t disks = image.diskCount();
    record.diskCount = disks;
    noteFact(record, Fact::Opened, Stream::None);
    for (int32_t i = 0; i < disks; ++i) {
        const bool selected = image.selectDisk(i);
        image.setSectorRange(FIRST_SECTOR, LAST_SECTOR);
        const int32_t got =
            image.readSector(ID_TRACK, ID_C, ID_H, ID_R, ID_N, sectorBuffer, ID_READ_SIZE);
        reportReadError();
        noteDisk(record, image, i, selected, sectorBuffer, got);
        if (!isSetSector(sectorBuffer, got)) {
            noteFact(record, Fact::Disk, Stream::None, i);
            continue;
        }
        // The line is formatted first so that a terminal gets it converted whole;
        // a zero letter byte counts too.
        char line[sizeof RECOGNISED_FORMAT];
        const int length = std::snprintf(line, sizeof line, RECOGNISED_FORMAT, sectorBuffer[0]);
        console::writeMessage(stderr, line, static_cast<size_t>(length));
        noteFact(record, Fact::Disk, Stream::Error, i);
        extractDiskA();
    }
    outcome.filesWritten = filesWritten;
    outcome.filesFailed = filesStarted - filesWritten;
    outcome.failed = failed;
    noteFact(record, Fact::Finished, Stream::None);
    return outcome;
}

const ImageRecord& cutRecord()
{
    return record;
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
    // Where no such window exists the drop is not even linked in.
    if constexpr (console::HAS_WINDOWS_OF_ITS_OWN) {
        if (console::startedForTheUser()) {
            const int status = argc > 1 ? dropImages(argc - 1, argv + 1) : dropImages(0, argv);
            finishStandardOutput();
            const char* prompt = messageText(userLanguage(), Message::PressAKey);
            console::waitForKey(prompt, std::strlen(prompt));
            return status != 0 || failed ? 1 : 0;
        }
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
        report(stderr, Message::Usage, {{"program", program}}, "Usage: %s [d88file]\n", program);
        return 1;
    }
    const CutOutcome outcome = cutImage(argv[1], CutPlace::currentFolder());
    if (!outcome.opened) {
        return 1;
    }
    finishStandardOutput();
    finishStandardError();
    return failed ? 1 : 0;
}
