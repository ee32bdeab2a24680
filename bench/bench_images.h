// The images that the benchmarks and the measurements run on, built by the
// image builder so that no image file is ever checked in.
#ifndef D88CUT_BENCH_BENCH_IMAGES_H
#define D88CUT_BENCH_BENCH_IMAGES_H

#include "image_builder.h"

#include <cstddef>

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

} // namespace d88bench

#endif
