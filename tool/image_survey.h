// A look at an image before it is cut, and why a run cut nothing: the disks
// counted as the driver finds them, writing nothing. The drop asks it before
// it makes a folder; the page, of the record a run left.
#ifndef D88CUT_TOOL_IMAGE_SURVEY_H
#define D88CUT_TOOL_IMAGE_SURVEY_H

#include "d88image.h"
#include "product.h"
#include "record.h"

#include <cstdint>

// Why a run cut nothing, most telling first.
enum class NothingCutCause {
    CannotOpen, // the file cannot be opened at all
    NotD88,     // empty, too short, or no D88 image
    NoSetDisk,  // D88 disks, none of the set
    NoDiskA,    // disks of the set, none lettered A
    DiskA,      // disk A is there, but its files could not be read
};

// Opens path with image (which is left closed) and looks at every disk as
// the driver does, writing nothing: for a front end that asks before it cuts.
ImageRecord surveyRecord(D88Image& image, const char* path);

// The counts of a survey.
struct ImageSurvey {
    bool opened = false;
    int32_t disks = 0;
    int32_t readable = 0;
    int32_t recognised = 0;
    int32_t letteredA = 0;
    bool plausible = false;
    uint8_t letters[MAX_DISKS] = {};
};
ImageSurvey summarise(const ImageRecord& record);
ImageSurvey surveyImage(D88Image& image, const char* path);
NothingCutCause nothingCutCause(const ImageSurvey& survey);
// The same of the record a run left.
NothingCutCause nothingCutCause(const ImageRecord& record);

#endif
