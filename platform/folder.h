// Files and folders for a drop: the images found, told from devices and
// folders, the folders beside them made new and, when nothing went into them,
// removed again, and the files cut created new inside them. Paths are UTF-8
// on Windows, as everywhere in the tool. One POSIX and one Windows side.
#ifndef D88CUT_PLATFORM_FOLDER_H
#define D88CUT_PLATFORM_FOLDER_H

#include "image_file.h"

#include <cstddef>
#include <cstdint>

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

// The longest name of one entry that the file system takes, in the units
// it counts: bytes on POSIX, UTF-16 units on Windows (255 either way).
extern const size_t NAME_UNITS_MAX;
// The units of the first bytes of a UTF-8 name.
size_t nameUnits(const char* name, size_t bytes);

enum class EntryKind { File, Folder, Other };

// What the exact path names, asked of the entry opened (a link is followed):
// its kind and identity. False, with an errno-style code, when it is missing
// or cannot be opened.
bool inspectEntry(const char* path, EntryKind* kind, FileIdentity* identity, int* error);

// What an entry of a listed folder is, as the listing tells it without
// following a link: a folder reached through a link or a junction is Other,
// so that no walk can loop; Unknown when the system could not say.
enum class ListedKind { Folder, Other, Unknown };

// Calls each(context, name, kind, error) for every entry of the folder but
// "." and "..", error being the errno-style code of an Unknown entry. False,
// with an errno-style code, when the folder cannot be read.
using FolderEntryCallback = void (*)(void* context, const char* name, ListedKind kind, int error);
bool listFolder(const char* path, FolderEntryCallback each, void* context, int* error);

// A folder held open while files are made in it, so that they go into that
// very folder whatever is renamed or linked meanwhile: a descriptor on POSIX,
// a HANDLE on Windows.
using NativeFolder = intptr_t;
constexpr NativeFolder NO_FOLDER = -1;

// Makes the folder new and holds it: NO_FOLDER, with an errno-style code,
// when it cannot be made; EEXIST when anything has the name already (a file,
// a folder, a link, even one that leads nowhere), none of which is ever taken
// for it. Made, it is opened at once and taken only while the name still
// gives a folder that is no link (ENOTDIR otherwise, and a folder left
// empty is removed again). On Windows it cannot be renamed or removed while
// held.
NativeFolder makeNewFolder(const char* path, int* error);
void closeFolder(NativeFolder folder);

// Removes the folder by its path if it is empty; false otherwise. (Windows
// removes no folder while it is held: it is closed first.)
bool removeEmptyFolder(const char* path);

// Creates the file new in the folder held, for writing, and stores its
// identity: NO_FILE with EEXIST when anything has the name, so that no file
// from before, nor one reached through a link or a second name, is ever
// written. A file created but not identified is removed again; *removeError
// is then an errno-style code when it could not be, else 0.
NativeFile createNewFile(NativeFolder folder, const char* name, FileIdentity* identity, int* error,
                         int* removeError);

// Opens the file of the folder held again for writing only while it is still
// the one of that identity, created by this run: EEXIST when another file has
// the name.
NativeFile reopenOwnFile(NativeFolder folder, const char* name, const FileIdentity& own,
                         int* error);

// Whether the name in the folder held is the file of that identity, asked
// without writing anything (a link is followed).
bool folderEntryIs(NativeFolder folder, const char* name, const FileIdentity& identity);

// Removes the name from the folder held.
bool removeFromFolder(NativeFolder folder, const char* name, int* error);

// Why the image at path could not be opened, asked again by name for the
// message: an errno-style code (EISDIR for a folder, ENOENT, EACCES, ...).
int openFailureReason(const char* path);

#endif
