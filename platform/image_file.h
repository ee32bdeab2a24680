// The image file as the operating system gives it: opened for reading by its
// path, read at any 64-bit position, and identified. One POSIX and one
// Windows side; nothing else in the reader touches the system.
#ifndef D88CUT_PLATFORM_IMAGE_FILE_H
#define D88CUT_PLATFORM_IMAGE_FILE_H

#include <cstddef>
#include <cstdint>

// What tells one file from another on its system, asked of the open file so
// that no rename or link in between can change the answer: device and inode
// on POSIX, volume serial number and file ID on Windows.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t indexHigh = 0;
    uint64_t indexLow = 0;
    bool known = false;
};

// False when either identity could not be learnt: no file is taken for
// another on a guess.
inline bool sameFile(const FileIdentity& a, const FileIdentity& b)
{
    return a.known && b.known && a.volume == b.volume && a.indexHigh == b.indexHigh &&
           a.indexLow == b.indexLow;
}

// Whether identity is the same file as any of the count in set.
inline bool isAmong(const FileIdentity& identity, const FileIdentity* set, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (sameFile(identity, set[i])) {
            return true;
        }
    }
    return false;
}

// A descriptor on POSIX, a HANDLE on Windows.
using NativeFile = intptr_t;
constexpr NativeFile NO_FILE = -1;

// Opens path (UTF-8 on Windows) for reading and stores the file's identity,
// learnt from the open file once, in *identity. NO_FILE when it cannot be
// opened, cannot be read at any position (a directory, a pipe, a socket) or
// cannot be identified: outputs are told from the image by that identity.
NativeFile openImageFile(const char* path, FileIdentity* identity);
void closeImageFile(NativeFile file);

// Reads up to count bytes at offset in one call; the bytes read, or -1 on an
// error, whose errno-style code is stored in *error. The count may fall
// short anywhere, not only at the end of the file (0): a failing disk gives
// the bytes before a bad sector and fails only the read that starts in it.
int64_t readImageFileAt(NativeFile file, int64_t offset, uint8_t* dest, size_t count, int* error);

// The identity of an open file; not known, with an errno-style code in
// *error, when the system cannot tell it.
FileIdentity identifyFile(NativeFile file, int* error);

// The file mapped into memory for reading, where the system maps it: a walk
// whose records lie far apart then costs a memory read a header, not a call.
// bytes is null where nothing is mapped (not a regular file, empty, no room
// for it, or a system that has no such map); length is what was mapped,
// size what may still be copied of it.
struct FileView {
    const uint8_t* bytes = nullptr;
    int64_t length = 0;
    int64_t size = 0;
};
FileView mapImageFile(NativeFile file);
// Unmaps the view, and leaves it empty.
void unmapImageFile(FileView* view);
// Narrows the view to the file's size now, so that no copy reads past an end
// that moved in since the map; empties it where the size cannot be learnt.
void fitImageFileView(NativeFile file, FileView* view);
// Copies count bytes at offset, which lie within view.size. False when the
// system could not give them (the file was cut short meanwhile, or a page of
// it cannot be read): what dest holds then means nothing, and the view holds
// zeros there from now on.
bool copyFromView(const FileView& view, int64_t offset, uint8_t* dest, size_t count);

#endif
