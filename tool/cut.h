// One run of the tool on one image, as the command line makes it and each
// image of a drop does: the image opened, its disks reported, the files of
// disk A cut into the current folder.
#ifndef D88CUT_TOOL_CUT_H
#define D88CUT_TOOL_CUT_H

#include "survey.h"

#include <cstdint>

struct CutOutcome {
    bool opened = false;
    int32_t filesWritten = 0;
    int32_t filesFailed = 0; // announced, then not written
    bool failed = false;     // the run ends with status 1
};

CutOutcome cutImage(const char* path);

// What came of the last image cut: its disks and files, noted as it went.
const ImageRecord& cutRecord();

#endif
