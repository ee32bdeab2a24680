#include "image_survey.h"

namespace {

// The media type codes that D88 images use (2D, 2DD, 2HD, 1D, 1DD): a file
// that is no image at all gives random bytes there.
bool isKnownMediaType(int32_t media)
{
    return media == 0x00 || media == 0x10 || media == 0x20 || media == 0x30 || media == 0x40;
}

} // namespace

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
