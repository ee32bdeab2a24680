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

#endif
