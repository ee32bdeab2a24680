// Files and folders for a drop: the images found, told from devices and
// folders, the folders beside them made and, when nothing went into them,
// removed again. Paths are UTF-8 on Windows, as everywhere in the tool. One
// POSIX and one Windows side.
#ifndef D88CUT_PLATFORM_FOLDER_H
#define D88CUT_PLATFORM_FOLDER_H

#include "image_file.h"

#include <cstddef>

// The path made absolute against the current folder, into out, as the user
// would write it: a name like CON.d88 stays a file's name. False, with an
// errno-style code in *error, when it cannot be.
bool absolutePath(const char* path, char* out, size_t capacity, int* error);

// The form of an absolute path that reaches the very file it names: on
// Windows the \\?\ form, so that no name stands for a device (CON.d88) and
// no trailing dot or space is dropped; elsewhere the path as it is.
bool exactPath(const char* absolute, char* out, size_t capacity, int* error);

// The path's separator: what joins a folder and a name.
extern const char PATH_SEPARATOR;

enum class EntryKind { File, Folder, Other };

// What the exact path names, asked of the entry opened (a link is followed):
// its kind and identity. False, with an errno-style code, when it is missing
// or cannot be opened.
bool inspectEntry(const char* path, EntryKind* kind, FileIdentity* identity, int* error);

// Calls each(context, name, isFolder) for every entry of the folder but "."
// and ".."; folders reached through a link or a junction are not given as
// folders, so that no walk can loop. False, with an errno-style code, when
// the folder cannot be read.
using FolderEntryCallback = void (*)(void* context, const char* name, bool isFolder);
bool listFolder(const char* path, FolderEntryCallback each, void* context, int* error);

// The last name of the exact path as the file system keeps it, into out:
// on Windows the letter case it was made with ("Game" for a path that says
// "game"). False when it cannot be told.
bool storedName(const char* path, char* out, size_t capacity);

// Makes the folder unless one of that name is there: true when the folder
// exists now, with *made telling whether this call made it. A file of that
// name gives EEXIST.
bool makeFolder(const char* path, bool* made, int* error);

// Removes the folder if it is empty; false otherwise.
bool removeEmptyFolder(const char* path);

// Why the image at path could not be opened, asked again by name for the
// message: an errno-style code (EISDIR for a folder, ENOENT, EACCES, ...).
int openFailureReason(const char* path);

#endif
