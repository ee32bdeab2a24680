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

// Crafted images of 64 disks lettered A whose every walk is as long as a walk
// can be: the track entries lead into one chain of records that match no
// sector asked for, and the records of tracks 0 to 74 of a disk A follow it,
// just within the reach of a walk. A chain is dense (records without data)
// or sparse (65,535 data bytes each, so that its headers lie a fill apart);
// every track entry leads to the chain's first record, or each track of each
// disk to a record of its own.
// The real records after a chain: those of tracks 0 to 74, all the tool reads.
constexpr int CHAIN_LAST_TRACK = 74;

struct Chain {
    int records;            // records before the real ones
    uint16_t dataSize;      // of each of them
    bool countsTwoThenOnes; // sector counts 2, 1, 1, ... (else 65,535 each)
    bool ownStarts;         // each track of each disk starts at its own record
    int startsWithin = 0;   // own starts among the first this many records (0: all)
    int disks = 64;         // the chain's disk and bare headers after it
};

inline d88test::Bytes chainDisks(const Chain& chain)
{
    constexpr uint32_t CHAIN_AT = 0x2B0; // right after disk 0's header
    d88test::SectorRecord filler;
    filler.c = filler.h = filler.r = filler.n = 0xFF; // matches no sector asked for
    filler.data.assign(chain.dataSize, 0xEE);

    d88test::Disk first;
    first.name = "CHAIN";
    std::vector<d88test::SectorRecord>& records = first.tracks[0];
    records.assign(static_cast<size_t>(chain.records), filler);
    for (size_t k = 0; k < records.size(); ++k) {
        records[k].sectorCount = chain.countsTwoThenOnes ? (k == 0 ? 2 : 1) : 0xFFFF;
    }
    const d88test::Disk real = d88test::productDisk('A', CHAIN_LAST_TRACK);
    for (const auto& [track, trackRecords] : real.tracks) {
        for (d88test::SectorRecord record : trackRecords) {
            record.sectorCount = chain.countsTwoThenOnes ? 1 : 0xFFFF;
            records.push_back(record);
        }
    }
    // Where each record of the chain starts, from the chain's first.
    std::vector<uint32_t> offsets;
    uint32_t at = CHAIN_AT;
    for (const d88test::SectorRecord& record : records) {
        offsets.push_back(at);
        at += 16 + static_cast<uint32_t>(record.data.size());
    }
    // The starts of the own-start image leave every walk within reach of
    // the real records; a start of count 1 would end its walk at once, so
    // those chains all start at the first record.
    const auto startOf = [&chain, &offsets](int disk, int track) {
        if (!chain.ownStarts || chain.countsTwoThenOnes) {
            return offsets[0];
        }
        const auto spread =
            static_cast<size_t>(chain.startsWithin > 0 ? chain.startsWithin : chain.records);
        return offsets[static_cast<size_t>(disk * 164 + track) % spread];
    };
    for (int t = 0; t < 164; ++t) {
        first.trackPos[t] = startOf(0, t);
    }
    d88test::Bytes image = d88test::buildDisk(first);

    // The other disks are bare headers after it; their entries reach back to
    // the chain through the wrap-around of 32-bit offsets.
    for (int k = 1; k < chain.disks; ++k) {
        d88test::Disk other;
        other.name = "CHAIN";
        const auto base = static_cast<uint32_t>(image.size());
        for (int t = 0; t < 164; ++t) {
            other.trackPos[t] = startOf(k, t) - base;
        }
        const d88test::Bytes header = d88test::buildDisk(other);
        image.insert(image.end(), header.begin(), header.end());
    }
    return image;
}

// The costliest walk of the earlier reader: every track entry of every disk
// points at one shared run of 60,000 records without data whose sector count
// (65,535) never stops the walk, followed by the records of tracks 0 to 74
// of a disk A. Every lookup steps over all the empty records first.
constexpr int HOSTILE_EMPTY_RECORDS = 60000;

inline d88test::Bytes hostileDisks()
{
    return chainDisks({HOSTILE_EMPTY_RECORDS, 0, false, false});
}

// The records a walk can reach, less the 16 x 75 real ones and a margin.
constexpr int CHAIN_REACH = 65536 - 16 * (CHAIN_LAST_TRACK + 1) - 64;

// Counts 2, 1, 1, ...: no count ever ends a walk, only the reach of one.
inline d88test::Bytes denseChain()
{
    return chainDisks({CHAIN_REACH, 0, true, false});
}

// The same chain a million records long: the real records lie past the
// reach of any walk, so no disk is recognised.
inline d88test::Bytes millionChain()
{
    return chainDisks({1000000, 0, true, false});
}

// Every track of every disk walks from its own record of a dense chain.
inline d88test::Bytes ownStartChain()
{
    return chainDisks({CHAIN_REACH, 0, false, true});
}

// 255 records of 65,535 data bytes, 16 MiB in all, each track its own start.
inline d88test::Bytes sparseChain()
{
    return chainDisks({255, 0xFFFF, false, true});
}

// 1,500 records of 65,535 data bytes (98 MB), each track starting its own
// walk among the first 750, so that every walk crosses 750 headers or more
// that lie 64 KiB apart: one disk, or 64 whose tracks all walk the chain.
constexpr int LONG_WALK_RECORDS = 1500;

inline d88test::Bytes longWalks()
{
    return chainDisks({LONG_WALK_RECORDS, 0xFFFF, false, true, LONG_WALK_RECORDS / 2, 1});
}

inline d88test::Bytes longWalks64()
{
    return chainDisks({LONG_WALK_RECORDS, 0xFFFF, false, true, LONG_WALK_RECORDS / 2, 64});
}

} // namespace d88bench

#endif
