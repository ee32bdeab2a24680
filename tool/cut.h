// One run of the tool on one image, as the command line makes it and each
// image of a drop does: the image opened, its disks reported, the files of
// disk A cut into the current folder or into a folder a drop has made.
#ifndef D88CUT_TOOL_CUT_H
#define D88CUT_TOOL_CUT_H

#include "folder.h"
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

// Where a cut reads and writes; no cut is made without one.
class CutPlace {
public:
    // The command line's: the image opened by the path shown, the files
    // written into the current folder, each replacing a file of its name.
    static constexpr CutPlace currentFolder() noexcept { return {nullptr, NO_FOLDER}; }
    // A drop's: the image opened by openAs, every file created new in the
    // folder the drop has just made and holds, through that hold alone: no
    // file that was there before, or came there since, is ever written, and
    // no link put in the folder's place is followed.
    static constexpr CutPlace newFolder(const char* openAs, NativeFolder folder) noexcept
    {
        return {openAs, folder};
    }

    const char* openAs() const { return openAsPath; } // nullptr: the path shown
    NativeFolder folder() const { return heldFolder; }
    bool createsNew() const { return heldFolder != NO_FOLDER; }

private:
    constexpr CutPlace(const char* openAs, NativeFolder folder) noexcept
        : openAsPath(openAs), heldFolder(folder)
    {
    }
    const char* openAsPath;
    NativeFolder heldFolder;
};

// The path shown in messages; the files cut as place says.
CutOutcome cutImage(const char* path, const CutPlace& where);

// What came of the last image cut: its disks and files, noted as it went.
const ImageRecord& cutRecord();

#endif
