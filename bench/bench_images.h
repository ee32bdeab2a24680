// The images that the benchmarks and the measurements run on, built by the
// image builder so that no image file is ever checked in.
#ifndef D88CUT_BENCH_BENCH_IMAGES_H
#define D88CUT_BENCH_BENCH_IMAGES_H

#include "image_builder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace d88bench {

// A full disk of the product: 40 cylinders on two sides, tracks 0 to 79.
constexpr int LAST_TRACK = 79;

// Disk A like the sample's: the identification sector, then standard tracks
// whose sectors all differ, so that a wrong cut shows.
inline d88test::Bytes diskA()
{
    d88test::Disk disk = d88test::productDisk('A', LAST_TRACK);
    disk.name = "BENCH A";
    return d88test::buildDisk(disk);
}

// count copies of disk A back to back; 64 is the most the tool reads.
inline d88test::Bytes disksA(int count)
{
    const d88test::Bytes disk = diskA();
    d88test::Bytes image;
    image.reserve(disk.size() * static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        image.insert(image.end(), disk.begin(), disk.end());
    }
    return image;
}

// A disk lettered B, then a disk lettered A, both with tracks 0 to 79: a
// recognised disk that is not cut, then the job.
inline d88test::Bytes diskBThenA()
{
    d88test::Disk b = d88test::productDisk('B', LAST_TRACK);
    b.name = "BENCH B";
    d88test::Disk a = d88test::productDisk('A', LAST_TRACK);
    a.name = "BENCH A";
    return d88test::buildImage({b, a});
}

// The costliest walk an image can ask for within 64 disks: every track entry
// of every disk points at one shared run of records without data whose
// sector count (65,535) never stops the walk, followed by the records of
// tracks 0 to 74 of a disk A. Every lookup steps over all the empty records
// first, and every disk is recognised and cut.
constexpr int HOSTILE_EMPTY_RECORDS = 60000;
constexpr int HOSTILE_LAST_TRACK = 74;

inline d88test::Bytes hostileDisks()
{
    constexpr uint32_t SHARED_AT = 0x2B0; // right after disk 0's header
    d88test::SectorRecord empty;
    empty.c = empty.h = empty.r = empty.n = 0xFF; // matches no sector asked for
    empty.sectorCount = 0xFFFF;

    d88test::Disk first;
    first.name = "HOSTILE";
    std::vector<d88test::SectorRecord>& records = first.tracks[0];
    records.assign(HOSTILE_EMPTY_RECORDS, empty);
    const d88test::Disk real = d88test::productDisk('A', HOSTILE_LAST_TRACK);
    for (const auto& [track, trackRecords] : real.tracks) {
        for (d88test::SectorRecord record : trackRecords) {
            record.sectorCount = static_cast<uint16_t>(trackRecords.size());
            records.push_back(record);
        }
    }
    for (int t = 0; t < 164; ++t) {
        first.trackPos[t] = SHARED_AT;
    }
    d88test::Bytes image = d88test::buildDisk(first);

    // The other disks are bare headers after it; their entries reach back to
    // the shared records through the wrap-around of 32-bit offsets.
    for (int k = 1; k < 64; ++k) {
        d88test::Disk other;
        other.name = "HOSTILE";
        const auto base = static_cast<uint32_t>(image.size());
        for (int t = 0; t < 164; ++t) {
            other.trackPos[t] = SHARED_AT - base;
        }
        const d88test::Bytes header = d88test::buildDisk(other);
        image.insert(image.end(), header.begin(), header.end());
    }
    return image;
}

} // namespace d88bench

#endif
