// What the page asks of an image from which nothing was cut, to say why: how
// many disks the reader finds in it, and in how many of them the sector where
// the tool looks for its signature can be read at all. The same reader as the
// tool's, so the page never parses an image itself.
#include "d88image.h"

#include <cstdint>

namespace {

// The identification sector the tool reads: track 0, C0 H0 R2 N1.
constexpr int32_t ID_TRACK = 0;
constexpr int32_t ID_R = 2;
constexpr int32_t ID_N = 1;
constexpr int32_t ID_READ_SIZE = 256;

} // namespace

// Disks found, or -1 when the file cannot be opened.
extern "C" __attribute__((used)) int32_t d88cut_disk_count(const char* path)
{
    D88Image image;
    return image.open(path) ? image.diskCount() : -1;
}

// Disks whose identification sector reads, or -1 when the file cannot be
// opened. A file that is no D88 image at all gives disks of random sizes, but
// none whose track 0 holds that sector.
extern "C" __attribute__((used)) int32_t d88cut_readable_disks(const char* path)
{
    D88Image image;
    if (!image.open(path)) {
        return -1;
    }
    uint8_t sector[ID_READ_SIZE];
    int32_t readable = 0;
    for (int32_t i = 0; i < image.diskCount(); ++i) {
        if (image.selectDisk(i) &&
            image.readSector(ID_TRACK, 0, 0, ID_R, ID_N, sector, ID_READ_SIZE) > 0) {
            ++readable;
        }
    }
    return readable;
}
