// The output files, written so that the image can never be emptied by
// mistake: a file is opened without being emptied, identified, and only
// emptied and written when it is not the image. One POSIX and one Windows
// side.
#ifndef D88CUT_PLATFORM_OUTPUT_FILE_H
#define D88CUT_PLATFORM_OUTPUT_FILE_H

#include "image_file.h"

#include <cstddef>
#include <cstdint>

// Opens name for writing, creating it if it is missing and leaving its bytes
// as they are, and stores the identity of the file opened in *identity.
// NO_FILE with an errno-style code in *error when it cannot be opened, when
// it would make the run wait (a FIFO that no one reads), or when its identity
// cannot be learnt: written on a guess, it might be the image.
NativeFile openOutputFile(const char* name, FileIdentity* identity, int* error);

// Empties the open file and writes size bytes into it.
bool replaceOutputFile(NativeFile file, const uint8_t* bytes, size_t size, int* error);

// Empties the open file through its handle: after a failed write, the file
// written, even one reached through a link, keeps no part of what it got.
bool emptyOutputFile(NativeFile file, int* error);

bool closeOutputFile(NativeFile file, int* error);

// Asked by name, for a file that would not open for writing: whether it is
// the file whose identity is given. Nothing is written either way.
bool namesFile(const char* name, const FileIdentity& identity);

bool removeOutputFile(const char* name, int* error);

#endif
