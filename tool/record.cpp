#include "record.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

FactObserver observer = nullptr;

} // namespace

void observeFacts(FactObserver given)
{
    observer = given;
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
