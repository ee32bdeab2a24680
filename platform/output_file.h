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
// as they are; NO_FILE with an errno-style code in *error when it cannot.
NativeFile openOutputFile(const char* name, int* error);

// Empties the open file and writes size bytes into it.
bool replaceOutputFile(NativeFile file, const uint8_t* bytes, size_t size, int* error);

bool closeOutputFile(NativeFile file, int* error);

// Asked by name, for a file that would not open for writing: whether it is
// the file whose identity is given. Nothing is written either way.
bool namesFile(const char* name, const FileIdentity& identity);

bool removeOutputFile(const char* name);

#endif
