// Images dropped onto the tool in Explorer: each is cut into a folder beside
// it, and the window says, in the user's language, what came of it.
#ifndef D88CUT_TOOL_DROP_H
#define D88CUT_TOOL_DROP_H

#include <cstddef>

// The folder that receives the files of the image at path: the path without
// the image's extension (C:\Games\game.d88 into C:\Games\game), or, for an
// image without one, the path with FOLDER_SUFFIX added, so that the folder
// can never be the image itself. Both / and \ end a folder's name. False
// when out cannot hold it.
constexpr char FOLDER_SUFFIX[] = "_files";
bool outputFolderFor(const char* path, char* out, size_t capacity);

// Cuts each image into its folder, one after another, and tells what
// happened; with none, explains how the tool is used. The exit status.
int dropImages(int count, char* const paths[]);

#endif
