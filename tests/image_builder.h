// Builds D88 images in memory for the tests, the sample and the fuzz seeds.
// Every field can be set, including ones that make a malformed image.
#ifndef D88CUT_TESTS_IMAGE_BUILDER_H
#define D88CUT_TESTS_IMAGE_BUILDER_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace d88test {

using Bytes = std::vector<uint8_t>;

struct SectorRecord {
    uint8_t c = 0;
    uint8_t h = 0;
    uint8_t r = 1;
    uint8_t n = 1;
    Bytes data;
    // Written as they are when set; otherwise the record count of the track
    // and the length of data.
    std::optional<uint16_t> sectorCount;
    std::optional<uint16_t> dataSize;
    uint8_t density = 0;
    uint8_t deleted = 0;
    uint8_t status = 0;
};

struct Disk {
    // Raw bytes from offset 0: up to 16 name bytes, and a 17th for the
    // terminator field at 0x10.
    std::string name = "SAMPLE";
    uint8_t writeProtect = 0;
    uint8_t media = 0x00;
    // Track index -> records; tracks are stored in ascending index order.
    std::map<int, std::vector<SectorRecord>> tracks;
    // Track table entries that replace the computed offsets.
    std::map<int, uint32_t> trackPos;
    // Replaces the size field, which is otherwise the length of the disk.
    std::optional<uint32_t> size;
    // Raw bytes stored after the last track, counted in the disk's length.
    Bytes trailer;
};

Bytes buildDisk(const Disk& disk);
Bytes buildImage(const std::vector<Disk>& disks);

// The tool's geometry: 16 sectors R1..R16 of 256 bytes, C = track / 2,
// H = track % 2, N = 1. Every sector's data differs from every other's.
Bytes sectorData(int track, int r);
std::vector<SectorRecord> standardTrack(int track);

// A 256-byte identification sector: the letter, the signature, then filler.
Bytes idSector(uint8_t letter);

// A disk of the product: track 0 holds R1..R16 with the identification
// sector at R2, and tracks 1..lastTrack are standard tracks.
Disk productDisk(uint8_t letter, int lastTrack = 0);

// Disk A of tracks 0 to 74 whose runs stop in each way a run can stop:
// PROG at track 3, which the table lacks; MUS02 at track 64 R12, of 100
// bytes; MUS05 at track 67 R13, which is not there; MUS08 at track 71 R3,
// whose C is 0x50. Write-protected, of media 2DD.
Disk stoppingDiskA();

// The bytes of a run of standard sectors, as the tool should cut them.
Bytes sectorRun(int track, int r, int sectors);

void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);

} // namespace d88test

#endif
