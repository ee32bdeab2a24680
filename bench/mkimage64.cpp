// Writes the large images that docs/performance.md measures:
//
//   mkimage64 IMAGE            64 disks lettered A, tracks 0 to 79 each: the
//                              largest job the tool can be given
//   mkimage64 --ba IMAGE       a disk B then a disk A, tracks 0 to 79 each
//   mkimage64 --hostile IMAGE  64 disks whose every lookup walks 60,000
//                              records first
#include "bench_images.h"

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char* argv[])
{
    const char* kind = argc == 3 ? argv[1] : "";
    const bool known =
        argc == 2 || std::strcmp(kind, "--ba") == 0 || std::strcmp(kind, "--hostile") == 0;
    if (!known) {
        std::fprintf(stderr, "usage: mkimage64 [--ba | --hostile] IMAGE\n");
        return 2;
    }
    try {
        const char* path = argv[argc - 1];
        if (argc == 2) {
            d88test::writeFile(path, d88bench::disksA(64));
        } else if (std::strcmp(kind, "--ba") == 0) {
            d88test::writeFile(path, d88bench::diskBThenA());
        } else {
            d88test::writeFile(path, d88bench::hostileDisks());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkimage64: %s\n", e.what());
        return 1;
    }
    return 0;
}
