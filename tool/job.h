// What the tool reads and cuts, fixed: the identification sector that makes a
// disk the product's, the sector range of every track, and the extraction
// table of a disk lettered A. The fuzz target and the benchmarks run the same
// table.
#ifndef D88CUT_TOOL_JOB_H
#define D88CUT_TOOL_JOB_H

#include <cstdint>

// The identification sector: track 0, C0 H0 R2 N1. Byte 0 is the disk
// letter, bytes 1 to 15 the signature.
constexpr int32_t ID_TRACK = 0;
constexpr int32_t ID_C = 0;
constexpr int32_t ID_H = 0;
constexpr int32_t ID_R = 2;
constexpr int32_t ID_N = 1;
constexpr int32_t ID_READ_SIZE = 256;
constexpr int32_t SIGNATURE_LENGTH = 15;
constexpr int32_t ID_MIN_LENGTH = 1 + SIGNATURE_LENGTH;
constexpr uint8_t LETTER_A = 0x41;

// Every track holds R1 to R16.
constexpr int32_t FIRST_SECTOR = 1;
constexpr int32_t LAST_SECTOR = 16;

// One run of sectors cut into one file: its first sector's address, the bytes
// read but not written at its start, and the bytes written.
struct ExtractRow {
    int32_t track;
    int32_t c;
    int32_t h;
    int32_t r;
    int32_t n;
    int32_t skip;
    int32_t length;
};

constexpr char PROG_NAME[] = "PROG";
constexpr ExtractRow PROG_ROW = {1, 0, 1, 1, 1, 0, 0x6800}; // tracks 1-6, track 7 R1-R8

// The music files MUS00 to MUS11 tile track 62 R9 to track 74 R8, 16 sectors
// each: the second half of track 62 + k and the first half of the next.
constexpr int32_t MUSIC_FILES = 12;
constexpr int32_t MUSIC_FIRST_TRACK = 62;

constexpr ExtractRow musicRow(int32_t k)
{
    const int32_t track = MUSIC_FIRST_TRACK + k;
    return {track, track >> 1, track & 1, 9, 1, 0, 0x1000};
}

#endif
