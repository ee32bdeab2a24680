// What an image holds, asked when nothing was cut from it, to say why: the
// drop window and the page tell the same causes from the same reader.
#ifndef D88CUT_TOOL_SURVEY_H
#define D88CUT_TOOL_SURVEY_H

#include "d88image.h"

#include <cstdint>

struct ImageSurvey {
    bool opened = false;
    int32_t disks = 0;      // disks the reader finds in the file
    int32_t readable = 0;   // of them, disks whose identification sector reads
    int32_t recognised = 0; // of them, disks of the set
    int32_t letteredA = 0;  // of them, disks lettered A
    bool plausible = false; // disk 0's header looks like a D88 header
    // The letter bytes of the disks of the set, in disk order, for a person
    // told what the image holds.
    uint8_t letters[MAX_DISKS] = {};
};

// Opens path with image (which is left closed) and looks at every disk.
ImageSurvey surveyImage(D88Image& image, const char* path);

// Why a run cut nothing, most telling first.
enum class NothingCutCause {
    CannotOpen, // the file cannot be opened at all
    NotD88,     // empty, too short, or no D88 image
    NoSetDisk,  // D88 disks, none of the set
    NoDiskA,    // disks of the set, none lettered A
    DiskA,      // disk A is there, but its files could not be read
};

NothingCutCause nothingCutCause(const ImageSurvey& survey);

#endif
