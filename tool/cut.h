// One run of the tool on one image, as the command line makes it and each
// image of a drop does: the image opened, its disks reported, the files of
// disk A cut into the current folder or the one given.
#ifndef D88CUT_TOOL_CUT_H
#define D88CUT_TOOL_CUT_H

#include "image_file.h"
#include "product.h"

#include <cstddef>
#include <cstdint>

// What came of each of the thirteen files, in CUT_FILES' order.
enum class FileResult : uint8_t {
    NotFound, // its first sector is not on disk A (or there is no disk A): not announced
    Written,  // written, whole or as far as it could be read
    Failed,   // announced, then not written
};

struct CutOutcome {
    bool opened = false;
    int32_t filesWritten = 0;
    int32_t filesFailed = 0; // announced, then not written
    bool failed = false;     // the run ends with status 1
    FileResult files[CUT_FILE_COUNT] = {};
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

#endif
