/*
 * Turns described disks into D88 bytes, supplies the standard test disks, and reads and writes
 * whole files. Each disk grows in one buffer, a zeroed header first and then the tracks, with
 * offsets and size patched in once known. Fields set explicitly are written as given, even where
 * they contradict the data. Standard sectors get their bytes from sectorData, which sectorRun also
 * calls, so expected output is computed without parsing an image.
 */
#include "image_builder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace d88test {

namespace {

// The track table starts at 0x20 and has four bytes a track: 0x20 + 4 * 164 = 0x2B0, so TRACKS and
// this value must change together.
constexpr size_t DISK_HEADER = 0x2B0;
constexpr size_t SECTOR_HEADER = 16;
constexpr int TRACKS = 164;

// Overwrites bytes in place, so at + 1 must already lie inside out; bits of v above the low 16 are
// dropped.
void putLE16(Bytes& out, size_t at, uint32_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void putLE32(Bytes& out, size_t at, uint32_t v)
{
    putLE16(out, at, v & 0xFFFF);
    putLE16(out, at + 2, v >> 16);
}

const char SIGNATURE[] = ":borquinPC-88SR";

} // namespace

Bytes buildDisk(const Disk& disk)
{
    Bytes out(DISK_HEADER, 0);
    for (size_t k = 0; k < disk.name.size() && k < 0x1A; ++k) {
        out[k] = static_cast<uint8_t>(disk.name[k]);
    }
    out[0x1A] = disk.writeProtect;
    out[0x1B] = disk.media;

    for (const auto& [index, records] : disk.tracks) {
        // Records of an index outside the table are still stored, but no offset points to them.
        if (index >= 0 && index < TRACKS) {
            putLE32(out, 0x20 + 4 * static_cast<size_t>(index), static_cast<uint32_t>(out.size()));
        }
        for (const SectorRecord& rec : records) {
            Bytes header(SECTOR_HEADER, 0);
            header[0] = rec.c;
            header[1] = rec.h;
            header[2] = rec.r;
            header[3] = rec.n;
            putLE16(header, 4, rec.sectorCount.value_or(static_cast<uint16_t>(records.size())));
            header[6] = rec.density;
            header[7] = rec.deleted;
            header[8] = rec.status;
            // The computed length keeps 16 bits: 65536 bytes of data are all stored, yet the field
            // says 0.
            putLE16(header, 14, rec.dataSize.value_or(static_cast<uint16_t>(rec.data.size())));
            out.insert(out.end(), header.begin(), header.end());
            out.insert(out.end(), rec.data.begin(), rec.data.end());
        }
    }
    // Done after the tracks so that these entries win over the computed offsets.
    for (const auto& [index, pos] : disk.trackPos) {
        putLE32(out, 0x20 + 4 * static_cast<size_t>(index), pos);
    }
    out.insert(out.end(), disk.trailer.begin(), disk.trailer.end());
    // Comes last because the size counts the trailer too.
    putLE32(out, 0x1C, disk.size.value_or(static_cast<uint32_t>(out.size())));
    return out;
}

Bytes buildImage(const std::vector<Disk>& disks)
{
    Bytes out;
    for (const Disk& disk : disks) {
        // A buffer for each disk makes its offsets count from its own start, not the image's.
        const Bytes bytes = buildDisk(disk);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

Bytes sectorData(int track, int r)
{
    Bytes data(256);
    char label[32];
    const int len = std::snprintf(label, sizeof label, "track %03d sector %02d|", track, r);
    for (size_t i = 0; i < data.size(); ++i) {
        // The label takes 20 bytes for track 1, R2; byte 20 is then 17 + 62 + 20 = 99, and higher
        // sums wrap at 256.
        data[i] = i < static_cast<size_t>(len)
                      ? static_cast<uint8_t>(label[i])
                      : static_cast<uint8_t>(track * 17 + r * 31 + static_cast<int>(i));
    }
    return data;
}

std::vector<SectorRecord> standardTrack(int track)
{
    std::vector<SectorRecord> records;
    for (int r = 1; r <= 16; ++r) {
        SectorRecord rec;
        rec.c = static_cast<uint8_t>(track / 2);
        rec.h = static_cast<uint8_t>(track % 2);
        rec.r = static_cast<uint8_t>(r);
        rec.n = 1;
        rec.data = sectorData(track, r);
        records.push_back(rec);
    }
    return records;
}

Bytes idSector(uint8_t letter)
{
    Bytes data(256, 0xE5);
    data[0] = letter;
    for (size_t k = 0; k < 15; ++k) {
        data[1 + k] = static_cast<uint8_t>(SIGNATURE[k]);
    }
    data[16] = 0;
    return data;
}

Disk productDisk(uint8_t letter, int lastTrack)
{
    Disk disk;
    disk.name = std::string("DISK ") + static_cast<char>(letter);
    disk.tracks[0] = standardTrack(0);
    // Records count from 0 and R from 1, so [1] is R2; its header fields stay standard.
    disk.tracks[0][1].data = idSector(letter);
    for (int t = 1; t <= lastTrack; ++t) {
        disk.tracks[t] = standardTrack(t);
    }
    return disk;
}

Disk stoppingDiskA()
{
    Disk disk = productDisk('A', 74);
    disk.name = "STOPS";
    disk.writeProtect = 0x10;
    disk.media = 0x10;
    disk.tracks.erase(3);
    // Indexing is valid only because productDisk made tracks up to 74. N stays 1 while the stored
    // length becomes 100.
    disk.tracks[64][11].data.resize(100);
    std::vector<SectorRecord>& track67 = disk.tracks[67];
    track67.erase(track67.begin() + 12);
    disk.tracks[71][2].c = 0x50;
    return disk;
}

Bytes sectorRun(int track, int r, int sectors)
{
    Bytes out;
    for (int k = 0; k < sectors; ++k) {
        const Bytes data = sectorData(track, r);
        out.insert(out.end(), data.begin(), data.end());
        // From track 3, R15, three sectors are R15, R16 and track 4, R1.
        if (r == 16) {
            ++track;
            r = 1;
        } else {
            ++r;
        }
    }
    return out;
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed, so this one check covers it as well.
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

Bytes readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace d88test
