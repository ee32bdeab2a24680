#include "survey.h"

#include "product.h"

#include <cstring>

namespace {

// The media type codes that D88 images use (2D, 2DD, 2HD, 1D, 1DD): a file
// that is no image at all gives random bytes there.
bool isKnownMediaType(int32_t media)
{
    return media == 0x00 || media == 0x10 || media == 0x20 || media == 0x30 || media == 0x40;
}

} // namespace

ImageSurvey surveyImage(D88Image& image, const char* path)
{
    ImageSurvey survey;
    if (!image.open(path)) {
        return survey;
    }
    survey.opened = true;
    survey.disks = image.diskCount();
    uint8_t sector[ID_READ_SIZE];
    for (int32_t i = 0; i < survey.disks; ++i) {
        if (!image.selectDisk(i)) {
            continue;
        }
        if (i == 0) {
            survey.plausible = isKnownMediaType(image.mediaType());
        }
        image.setSectorRange(FIRST_SECTOR, LAST_SECTOR);
        const int32_t got =
            image.readSector(ID_TRACK, ID_C, ID_H, ID_R, ID_N, sector, ID_READ_SIZE);
        if (got <= 0) {
            continue;
        }
        ++survey.readable;
        if (got >= ID_MIN_LENGTH && std::memcmp(sector + 1, diskSignature, SIGNATURE_LENGTH) == 0) {
            survey.letters[survey.recognised] = sector[0];
            ++survey.recognised;
            if (sector[0] == LETTER_A) {
                ++survey.letteredA;
            }
        }
    }
    (void)image.open(nullptr);
    return survey;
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
