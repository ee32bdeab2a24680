#include "survey.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

FactObserver observer = nullptr;

// The media type codes that D88 images use (2D, 2DD, 2HD, 1D, 1DD): a file
// that is no image at all gives random bytes there.
bool isKnownMediaType(int32_t media)
{
    return media == 0x00 || media == 0x10 || media == 0x20 || media == 0x30 || media == 0x40;
}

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

NothingCutCause nothingCutCause(const ImageRecord& record)
{
    return nothingCutCause(summarise(record));
}

ImageRecord surveyRecord(D88Image& image, const char* path)
{
    ImageRecord record;
    startRecord(record);
    if (!image.open(path)) {
        return record;
    }
    record.opened = true;
    record.diskCount = image.diskCount();
    uint8_t sector[ID_READ_SIZE];
    for (int32_t i = 0; i < record.diskCount; ++i) {
        const bool selected = image.selectDisk(i);
        int32_t got = 0;
        if (selected) {
            image.setSectorRange(FIRST_SECTOR, LAST_SECTOR);
            got = image.readSector(ID_TRACK, ID_C, ID_H, ID_R, ID_N, sector, ID_READ_SIZE);
        }
        noteDisk(record, image, i, selected, sector, got);
    }
    record.readError = image.readError();
    (void)image.open(nullptr);
    return record;
}

ImageSurvey summarise(const ImageRecord& record)
{
    ImageSurvey survey;
    survey.opened = record.opened;
    survey.disks = record.diskCount;
    for (int32_t i = 0; i < record.disksSeen; ++i) {
        const DiskFact& disk = record.disks[i];
        if (i == 0 && disk.selected) {
            survey.plausible = isKnownMediaType(disk.media);
        }
        survey.readable += disk.readable ? 1 : 0;
        if (disk.recognised) {
            survey.letters[survey.recognised] = disk.letter;
            ++survey.recognised;
            survey.letteredA += disk.letter == LETTER_A ? 1 : 0;
        }
    }
    return survey;
}

ImageSurvey surveyImage(D88Image& image, const char* path)
{
    return summarise(surveyRecord(image, path));
}

NothingCutCause nothingCutCause(const ImageSurvey& survey)
{
    if (!survey.opened) {
        return NothingCutCause::CannotOpen;
    }
    // A disk whose track 0 holds the sector read is D88 whatever its header
    // says; one without it (an unformatted disk) is, when its header is.
    if (survey.disks == 0 || (survey.readable == 0 && !survey.plausible)) {
        return NothingCutCause::NotD88;
    }
    if (survey.recognised == 0) {
        return NothingCutCause::NoSetDisk;
    }
    if (survey.letteredA == 0) {
        return NothingCutCause::NoDiskA;
    }
    return NothingCutCause::DiskA;
}
