// Where the files of a dropped image go, as a rule on its path alone.
#ifndef D88CUT_TOOL_OUTPUT_FOLDER_H
#define D88CUT_TOOL_OUTPUT_FOLDER_H

#include <cstddef>

// The folder that receives the files of the image at path: the path without
// the image's extension (C:\Games\game.d88 into C:\Games\game), or, for an
// image without one, the path with FOLDER_SUFFIX added, so that the folder
// can never be the image itself. Both / and \ end a folder's name. False
// when out cannot hold it.
constexpr char FOLDER_SUFFIX[] = "_files";
bool outputFolderFor(const char* path, char* out, size_t capacity);

// Whether name (one name, no folder) is one that Windows takes for a device
// whatever its extension: its stem, before the first dot and without the
// spaces before that, is one of RESERVED_NAMES in any letter case.
bool isDeviceName(const char* name, size_t length);

// The choice-th folder (1, 2, ...) for the image at path, named as Windows
// keeps a name: outputFolderFor's, without the trailing dots and spaces the
// system would drop ("game..d88" into "game"), a device's name (CON, NUL,
// COM1, with any extension) given FOLDER_SUFFIX after its stem, so that no
// folder is a device; and from the second on " (2)", " (3)" after it, for
// an image whose folder something else has taken. A name longer than the
// file system takes has the image's name cut short before its suffixes.
bool outputFolderChoice(const char* path, int choice, char* out, size_t capacity);

#endif
