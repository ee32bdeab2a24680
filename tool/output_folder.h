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

#endif
