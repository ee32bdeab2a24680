// Folders, for the files of a dropped image: the folder beside it is made,
// entered and, when nothing went into it, removed again. Paths are UTF-8 on
// Windows, as everywhere in the tool. One POSIX and one Windows side.
#ifndef D88CUT_PLATFORM_FOLDER_H
#define D88CUT_PLATFORM_FOLDER_H

#include <cstddef>

// The path made absolute against the current folder, into out; false, with
// an errno-style code in *error, when it cannot be.
bool absolutePath(const char* path, char* out, size_t capacity, int* error);

// Makes the folder unless one of that name is there: true when the folder
// exists now, with *made telling whether this call made it. A file of that
// name gives EEXIST.
bool makeFolder(const char* path, bool* made, int* error);

// Removes the folder if it is empty; false otherwise.
bool removeEmptyFolder(const char* path);

// Makes the folder the current one, where the files are cut.
bool enterFolder(const char* path, int* error);

// Why the image at path could not be opened, asked again by name for the
// message: an errno-style code (EISDIR for a folder, ENOENT, EACCES, ...).
int openFailureReason(const char* path);

#endif
