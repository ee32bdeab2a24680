#include "cut.h"

#include "close_streams.h"
#include "console.h"
#include "d88image.h"
#include "folder.h"
#include "output_file.h"
#include "product.h"
#include "record.h"
#include "tell.h"
#include "text_format.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

D88Image image;
// Zero when a cut starts, as at program start, and never cleared during one:
// every read lands at its start and overwrites only what it delivers.
uint8_t sectorBuffer[SECTOR_BUFFER_SIZE];
// How far from its start the reads since the buffer was last zero may have
// filled it: a read stores no further than the length it is given, though
// it may store past the bytes it reports (a sector it stopped inside). A
// cut clears only these, so the first cut of a process clears nothing.
size_t sectorBufferFilled = 0;

// The buffer, for a read of length bytes from its start.
uint8_t* sectorBufferFor(int32_t length)
{
    const size_t wanted = length > 0 ? static_cast<size_t>(length) : 0;
    sectorBufferFilled = std::max(sectorBufferFilled, std::min(wanted, sizeof sectorBuffer));
    return sectorBuffer;
}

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

// A failure of the system (a read, a write) in this cut: its outcome says so.
bool failed = false;
bool readErrorReported = false;
// Files announced by their cutting line, and of them the files written.
int32_t filesStarted = 0;
int32_t filesWritten = 0;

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

// What became of file index, noted and told.
void noteFileDone(int32_t index, FileState state, int32_t written, int error = 0)
{
    noteFile(record, index, state, written, error);
    noteFact(record, Fact::FileDone, Stream::None, index);
}

// The file opened for writing: in the current folder whatever has its name;
// in a folder made new, a file this cut creates, or one it has created
// there before (the files of an earlier disk A, which a later one replaces),
// by its name in the folder held. A file created there but not identified is
// removed again; *removeError says when it could not be.
NativeFile openOutput(int32_t index, const char* name, FileIdentity* identity, int* error,
                      int* removeError)
{
    *removeError = 0;
    if (!place.createsNew()) {
        return openOutputFile(name, identity, error);
    }
    if (created[index].known) {
        *identity = created[index];
        return reopenOwnFile(place.folder(), name, created[index], error);
    }
    const NativeFile file = createNewFile(place.folder(), name, identity, error, removeError);
    if (file != NO_FILE) {
        created[index] = *identity;
    }
    return file;
}

// Whether the name that would not open is the image, asked where it was
// opened.
bool namesTheImage(const char* name)
{
    return place.createsNew() ? folderEntryIs(place.folder(), name, imageIdentity)
                              : namesFile(name, imageIdentity);
}

bool removeOutput(const char* name, int* error)
{
    return place.createsNew() ? removeFromFolder(place.folder(), name, error)
                              : removeOutputFile(name, error);
}

void reportCannotRemove(int32_t index, const char* fileName, int error)
{
    report(stderr, Message::CannotRemove, {{"file", fileName}, reasonArgument(error)},
           "cannot remove %s: %s\n", fileName, std::strerror(error));
    noteFact(record, Fact::CannotRemove, Stream::Error, index, error);
}

bool extractFile(int32_t index, const char* fileName, int32_t track, int32_t c, int32_t h,
                 int32_t r, int32_t n, int32_t skip, int32_t length)
{
    const uint64_t failuresBefore = image.readFailures();
    const int32_t got =
        image.readSectors(track, c, h, r, n, sectorBufferFor(skip + length), skip + length);
    noteRun(record, image, image.currentDisk(), index, {track, c, h, r, n}, got, skip + length,
            image.readFailures() != failuresBefore);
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

    int error = 0;
    int removeError = 0;
    FileIdentity outIdentity;
    outFile = openOutput(index, fileName, &outIdentity, &error, &removeError);
    if (outFile == NO_FILE) {
        if (namesTheImage(fileName)) {
            reportIsTheImage(index, fileName);
        } else {
            reportWriteError(index, fileName, error);
        }
        if (removeError != 0) {
            reportCannotRemove(index, fileName, removeError);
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
        created[index] = FileIdentity{};
        if (!removeOutput(fileName, &removeError)) {
            reportCannotRemove(index, fileName, removeError);
        }
        noteFileDone(index, FileState::NotWritten, 0, writeError);
        return false;
    }
    noteFile(record, index, count < length ? FileState::Short : FileState::Cut, count, 0);
    if (count < length) {
        char read[NUMBER_CAPACITY];
        char wanted[NUMBER_CAPACITY];
        (void)formatText(read, sizeof read, "%d", count);
        (void)formatText(wanted, sizeof wanted, "%d", length);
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
    return extractFile(index, file.name, row.track, cylinderOf(row.track), headOf(row.track), row.r,
                       row.n, row.skip, row.length);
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

// Each cut starts from the state of a process that has just started, so a
// drop's second image is cut as if alone: no error, count or sector of the
// first is seen. (The image reader forgets the last image when it opens the
// next.) Standard output's error is not the cut's but the stream's, told
// once at the end of the process.
void startCut(const char* path, const CutPlace& where)
{
    imagePath = path;
    place = where;
    std::fill(std::begin(created), std::end(created), FileIdentity{});
    imageIdentity = FileIdentity{};
    outFile = NO_FILE;
    std::memset(sectorBuffer, 0, sectorBufferFilled);
    sectorBufferFilled = 0;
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
        const int32_t got = image.readSector(ID_TRACK, ID_C, ID_H, ID_R, ID_N,
                                             sectorBufferFor(ID_READ_SIZE), ID_READ_SIZE);
        reportReadError();
        noteDisk(record, image, i, selected, sectorBuffer, got);
        if (!isSetSector(sectorBuffer, got)) {
            noteFact(record, Fact::Disk, Stream::None, i);
            noteDiskDone(record, i, image);
            continue;
        }
        // The line is formatted first so that a terminal gets it converted whole;
        // a zero letter byte counts too.
        char line[sizeof RECOGNISED_FORMAT];
        const size_t length = formatText(line, sizeof line, RECOGNISED_FORMAT, sectorBuffer[0]);
        console::writeMessage(stderr, line, length);
        noteFact(record, Fact::Disk, Stream::Error, i);
        extractDiskA();
        noteDiskDone(record, i, image);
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
