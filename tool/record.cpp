#include "record.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

FactObserver observer = nullptr;
DiskDoneObserver diskDoneObserver = nullptr;

} // namespace

void observeFacts(FactObserver given)
{
    observer = given;
}

void observeDisksDone(DiskDoneObserver given)
{
    diskDoneObserver = given;
}

void noteDiskDone(const ImageRecord& record, int32_t disk, D88Image& image)
{
    if (diskDoneObserver != nullptr) {
        diskDoneObserver(record, disk, image);
    }
}

void startRecord(ImageRecord& record)
{
    record = ImageRecord();
    for (int32_t i = 0; i < CUT_FILE_COUNT; ++i) {
        std::memcpy(record.files[i].name, CUT_FILES.files[i].name, sizeof record.files[i].name);
        record.files[i].bytesExpected = CUT_FILES.files[i].row.length;
    }
}

void noteFact(const ImageRecord& record, Fact fact, Stream line, int32_t index, int error)
{
    if (observer != nullptr) {
        observer(record, FactNote{fact, line, index, error});
    }
}

bool isSetSector(const uint8_t* sector, int32_t got)
{
    return got >= ID_MIN_LENGTH && std::memcmp(sector + 1, diskSignature, SIGNATURE_LENGTH) == 0;
}

void noteDisk(ImageRecord& record, const D88Image& image, int32_t index, bool selected,
              const uint8_t* sector, int32_t got)
{
    if (index < 0 || index >= MAX_DISKS) {
        return;
    }
    DiskFact& disk = record.disks[index];
    disk = DiskFact();
    disk.selected = selected;
    if (selected) {
        disk.media = image.mediaType();
        std::memcpy(disk.name, image.diskName(), sizeof disk.name - 1);
        disk.writeProtected = image.writeProtected();
        disk.size = image.sizeField();
        for (int32_t t = 0; t < MAX_TRACKS; ++t) {
            disk.trackCount += image.trackOffset(t) != 0 ? 1 : 0;
        }
    }
    disk.readable = got > 0;
    disk.recognised = isSetSector(sector, got);
    disk.letter = disk.recognised ? sector[0] : 0;
    record.disksSeen = index + 1;
}

void noteFile(ImageRecord& record, int32_t index, FileState state, int32_t written, int error)
{
    if (index < 0 || index >= CUT_FILE_COUNT) {
        return;
    }
    FileFact& file = record.files[index];
    // A disk A that gives nothing of a file leaves the one an earlier disk A
    // wrote as it is.
    if (state == FileState::Unreadable && file.state != FileState::Untried) {
        return;
    }
    file.state = state;
    file.bytesWritten = written;
    file.error = error;
}

void noteRun(ImageRecord& record, D88Image& image, int32_t disk, int32_t index,
             const SectorAddress& first, int32_t got, int32_t length, bool readFailed)
{
    if (disk < 0 || disk >= MAX_DISKS || index < 0 || index >= CUT_FILE_COUNT) {
        return;
    }
    DiskFact& fact = record.disks[disk];
    fact.cutFrom = true;
    RunStop& stop = fact.stops[index];
    stop = RunStop();
    if (got >= length || first.n < 0 || first.n > MAX_SIZE_CODE) {
        return;
    }
    // A short run counts whole sectors only: the one after them stopped it.
    const int32_t whole = got / (128 << first.n);
    SectorAddress at = first;
    for (int32_t k = 0; k < whole; ++k) {
        at = image.nextInRun(at);
    }
    stop.at = at;
    // The disk failed to give it: what the image holds there is unknown.
    if (readFailed) {
        stop.cause = StopCause::ReadFailed;
        return;
    }
    const SectorFind find = image.findSector(at);
    if (!find.trackThere) {
        stop.cause = StopCause::NoTrack;
    } else if (find.found) {
        stop.cause = StopCause::Damaged;
        stop.dataSize = find.dataSize;
    } else if (find.renumbered) {
        stop.cause = StopCause::Renumbered;
        std::memcpy(stop.otherId, find.otherId, sizeof stop.otherId);
    } else {
        stop.cause = StopCause::Missing;
    }
}

int32_t readableDisks(const ImageRecord& record)
{
    int32_t count = 0;
    for (int32_t i = 0; i < record.disksSeen; ++i) {
        count += record.disks[i].readable ? 1 : 0;
    }
    return count;
}

int32_t filesIn(const ImageRecord& record, FileState state)
{
    return static_cast<int32_t>(
        std::count_if(std::begin(record.files), std::end(record.files),
                      [state](const FileFact& file) { return file.state == state; }));
}
