// One run of the tool on one image, as the command line makes it and each
// image of a drop does: the image opened, its disks reported, the files of
// disk A cut into the current folder.
#ifndef D88CUT_TOOL_CUT_H
#define D88CUT_TOOL_CUT_H

#include "image_file.h"
#include "record.h"

#include <cstddef>
#include <cstdint>

struct CutOutcome {
    bool opened = false;
    int32_t filesWritten = 0;
    int32_t filesFailed = 0; // announced, then not written
    // The image could not be opened, a read of it or a write failed: the
    // caller's run ends with status 1.
    bool failed = false;
};

// Where a drop's cut reads and writes; the command line leaves it empty.
struct CutPlace {
    const char* openAs = nullptr; // the path the image is opened by, when not the one shown
    const char* folder = nullptr; // the folder the files go into; the current one when null
    // Files that no output may be written over: the images of the drop.
    const FileIdentity* kept = nullptr;
    size_t keptCount = 0;
};

// The path shown in messages; the files cut as place says.
CutOutcome cutImage(const char* path, const CutPlace& where = CutPlace{});

// What came of the last image cut: its disks and files, noted as it went.
const ImageRecord& cutRecord();

#endif
