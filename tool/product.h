// The product, described once: the identification sector that makes a disk
// one of the set's, the sector range of every track, the thirteen files cut
// from disk A and where they lie, the buffer every run is read into, and the
// tool's two Japanese messages as bytes. The driver, the page's survey, the
// fuzz target and the benchmarks all read this header.
#ifndef D88CUT_TOOL_PRODUCT_H
#define D88CUT_TOOL_PRODUCT_H

#include <cstddef>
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
// Bytes 1 to 15 of the identification sector are compared with its first 15.
// Named as the driver's global that it has always been.
// NOLINTNEXTLINE(readability-identifier-naming)
inline constexpr uint8_t diskSignature[16] = ":borquinPC-88SR";

// Every track holds R1 to R16.
constexpr int32_t FIRST_SECTOR = 1;
constexpr int32_t LAST_SECTOR = 16;

// Every run is read into one buffer of this size, from its first byte.
constexpr int32_t SECTOR_BUFFER_SIZE = 0x50000; // 40 cylinders x 2 sides x 16 x 256

// One run of sectors cut into one file: its first sector's address, the bytes
// read but not written at its start, and the bytes written.
struct ExtractRow {
    int32_t track;
    int32_t r;
    int32_t n;
    int32_t skip;
    int32_t length;
};

// The disks are two-sided: track t is cylinder t/2, head t%2, and the first
// sector's ID of a run says so.
constexpr int32_t cylinderOf(int32_t track)
{
    return track / 2;
}
constexpr int32_t headOf(int32_t track)
{
    return track % 2;
}

// A file cut from disk A: its name and its run.
struct CutFile {
    char name[8];
    ExtractRow row;
};

constexpr int32_t MUSIC_FILES = 12;
constexpr int32_t CUT_FILE_COUNT = 1 + MUSIC_FILES;

namespace product_detail {

constexpr CutFile PROG_FILE = {"PROG", {1, 1, 1, 0, 0x6800}}; // tracks 1-6, track 7 R1-R8

// The music files MUS00 to MUS11 tile track 62 R9 to track 74 R8, 16 sectors
// each: the second half of track 62 + k and the first half of the next.
constexpr int32_t MUSIC_FIRST_TRACK = 62;

constexpr CutFile musicFile(int32_t k)
{
    const int32_t track = MUSIC_FIRST_TRACK + k;
    CutFile file = {"MUS00", {track, 9, 1, 0, 0x1000}};
    file.name[3] = static_cast<char>('0' + k / 10);
    file.name[4] = static_cast<char>('0' + k % 10);
    return file;
}

struct CutFileTable {
    CutFile files[CUT_FILE_COUNT];
};

constexpr CutFileTable cutFileTable()
{
    CutFileTable table = {};
    table.files[0] = PROG_FILE;
    for (int32_t k = 0; k < MUSIC_FILES; ++k) {
        table.files[1 + k] = musicFile(k);
    }
    return table;
}

} // namespace product_detail

// The files cut from a disk lettered A, in the order they are cut.
inline constexpr product_detail::CutFileTable CUT_FILES = product_detail::cutFileTable();

// The two Japanese messages, in Shift_JIS, spelled as bytes so that no source
// or console encoding can change them. "ファイルをオープンできません.\n"
inline constexpr char OPEN_FAILED_MESSAGE[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76"
    "\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n";
// "Disk %c を認識しました.\n"; the letter byte goes out raw.
inline constexpr char RECOGNISED_FORMAT[] =
    "Disk %c \x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";

#endif
