// Writes an image of 64 disks, each a disk of the product lettered A with
// tracks 0 to 79: the largest job the tool can be given.
//
//   mkimage64 IMAGE
#include "bench_images.h"

#include <cstdio>
#include <exception>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkimage64 IMAGE\n");
        return 2;
    }
    try {
        d88test::writeFile(argv[1], d88bench::disksA(64));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkimage64: %s\n", e.what());
        return 1;
    }
    return 0;
}
