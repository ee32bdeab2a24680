// d88cut: recognises the product's disks in a D88 image and cuts PROG and
// MUS00 to MUS11 from disk A into the current directory.
#include "console.h"
#include "d88image.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

constexpr int32_t SECTOR_BUFFER_SIZE = 0x50000; // 40 cylinders x 2 sides x 16 x 256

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

constexpr int32_t FIRST_SECTOR = 1;
constexpr int32_t LAST_SECTOR = 16;

// Messages in Shift_JIS, spelled as bytes so that no source or console
// encoding can change them. "ファイルをオープンできません.\n"
const char OPEN_FAILED_MESSAGE[] =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B\x83\x76"
    "\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n";
// "Disk %c を認識しました.\n"; the letter byte goes out raw.
const char RECOGNISED_FORMAT[] =
    "Disk %c \x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";
const char DEFAULT_PROGRAM_NAME[] = "d88cut";

const char HELP_TEXT[] =
    "Usage: %s IMAGE\n"
    "       %s --help | --version\n"
    "\n"
    "Reads the D88 floppy-disk image IMAGE, reports each of its disks that carries\n"
    "the product's signature with the disk's letter, and from the disk lettered A\n"
    "cuts the program file PROG and the music files MUS00 to MUS11 into the current\n"
    "directory, replacing files of the same names. Any other single argument is the\n"
    "image's path: give an image named --help as ./--help.\n";

// One run of sectors cut into one file.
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

// The music files tile track 62 R9 to track 74 R8, 16 sectors each.
constexpr int32_t MUSIC_FILES = 12;
constexpr int32_t MUSIC_FIRST_TRACK = 62;
constexpr int32_t MUSIC_FIRST_R = 9;
constexpr int32_t MUSIC_LENGTH = 0x1000;

D88Image image;
// Never cleared: every read lands at its start and overwrites only what it
// delivers.
uint8_t sectorBuffer[SECTOR_BUFFER_SIZE];
const uint8_t diskSignature[16] = ":borquinPC-88SR";
std::FILE* outFile = nullptr;
// The path of the image as given, to keep the cut from writing over it.
const char* imagePath = nullptr;

// An output file that could not be written makes the run end with status 1.
bool writeFailed = false;

void reportWriteError(const char* fileName, int error)
{
    std::fprintf(stderr, "cannot write %s: %s\n", fileName, std::strerror(error));
    writeFailed = true;
}

// True when fileName names the image itself, also through a link: creating it
// would empty the image while it is being read.
bool isTheImage(const char* fileName)
{
    // A missing file or one of another size is not the image; asking that
    // first leaves the dearer identity check (on Windows it opens both
    // files) to the rare file of the image's size.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(fileName, error);
    if (error || size != std::filesystem::file_size(imagePath, error) || error) {
        return false;
    }
    return std::filesystem::equivalent(fileName, imagePath, error);
}

bool extractFile(const char* fileName, int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                 int32_t skip, int32_t length)
{
    const int32_t got = image.readSectors(track, c, h, r, n, sectorBuffer, skip + length);
    if (got <= 0) {
        return false;
    }
    std::printf("cutting ... %s\n", fileName);

    // A run that ended early writes only what it read, never the stale bytes
    // that earlier reads left behind it in the buffer.
    const int32_t count = got > skip ? got - skip : 0;
    const auto size = static_cast<size_t>(count);

    if (isTheImage(fileName)) {
        std::fprintf(stderr, "cannot write %s: it is the image being read\n", fileName);
        writeFailed = true;
        return false;
    }
    errno = 0;
    outFile = std::fopen(fileName, "wb");
    if (outFile == nullptr) {
        reportWriteError(fileName, errno);
        return false;
    }
    const bool written = std::fwrite(sectorBuffer + skip, 1, size, outFile) == size;
    int error = errno;
    const bool closed = std::fclose(outFile) == 0;
    if (written) {
        error = errno;
    }
    outFile = nullptr;
    if (!written || !closed) {
        // A truncated file must not be left looking like a good one.
        std::remove(fileName);
        reportWriteError(fileName, error);
        return false;
    }
    if (count < length) {
        std::fprintf(stderr, "%s: only %d of %d bytes could be read\n", fileName,
                     static_cast<int>(count), static_cast<int>(length));
    }
    return true;
}

void extractFile(const char* fileName, const ExtractRow& row)
{
    extractFile(fileName, row.track, row.c, row.h, row.r, row.n, row.skip, row.length);
}

// Runs for a recognised disk while it is selected; cuts only from disk A.
void extractDiskA()
{
    if (sectorBuffer[0] != LETTER_A) {
        return;
    }
    extractFile(PROG_NAME, PROG_ROW);
    char fileName[8];
    for (int32_t k = 0; k < MUSIC_FILES; ++k) {
        // "MUS00" to "MUS11" always fit, so the length needs no check.
        (void)std::snprintf(fileName, sizeof fileName, "MUS%02d", static_cast<int>(k));
        const int32_t track = MUSIC_FIRST_TRACK + k;
        const ExtractRow row = {track, track >> 1, track & 1, MUSIC_FIRST_R, 1, 0, MUSIC_LENGTH};
        extractFile(fileName, row);
    }
}

bool isRecognised(int32_t got)
{
    return got >= ID_MIN_LENGTH &&
           std::memcmp(sectorBuffer + 1, diskSignature, SIGNATURE_LENGTH) == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    console::holdExplorerWindowAtExit();
    // Some systems start a program without a name, or with an empty one.
    const char* program =
        argc > 0 && argv[0] != nullptr && argv[0][0] != '\0' ? argv[0] : DEFAULT_PROGRAM_NAME;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
                      console::isPlatformHelpSwitch(argv[1]))) {
        std::printf(HELP_TEXT, program, program);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("d88cut " D88CUT_VERSION);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s [d88file]\n", program);
        return 1;
    }
    imagePath = argv[1];
    if (!image.open(imagePath)) {
        console::writeMessage(stderr, OPEN_FAILED_MESSAGE, sizeof OPEN_FAILED_MESSAGE - 1);
        return 1;
    }

    const int32_t disks = image.diskCount();
    for (int32_t i = 0; i < disks; ++i) {
        image.selectDisk(i);
        image.setSectorRange(FIRST_SECTOR, LAST_SECTOR);
        const int32_t got =
            image.readSector(ID_TRACK, ID_C, ID_H, ID_R, ID_N, sectorBuffer, ID_READ_SIZE);
        if (!isRecognised(got)) {
            continue;
        }
        // The line is formatted first so that a terminal gets it converted whole;
        // a zero letter byte counts too.
        char line[sizeof RECOGNISED_FORMAT];
        const int length = std::snprintf(line, sizeof line, RECOGNISED_FORMAT, sectorBuffer[0]);
        console::writeMessage(stderr, line, static_cast<size_t>(length));
        extractDiskA();
    }
    return writeFailed ? 1 : 0;
}
