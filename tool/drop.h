// Images dropped onto the tool in Explorer: each is cut into a folder beside
// it, and the window says, in the user's language, what came of it.
#ifndef D88CUT_TOOL_DROP_H
#define D88CUT_TOOL_DROP_H

#include <cstddef>

// Cuts each image into its folder, one after another, and tells what
// happened; with none, explains how the tool is used. The exit status.
int dropImages(int count, char* const paths[]);

#endif
