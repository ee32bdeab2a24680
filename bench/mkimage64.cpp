// Writes the large images that docs/performance.md measures:
//
//   mkimage64 IMAGE               64 disks lettered A, tracks 0 to 79 each: the
//                                 largest job the tool can be given
//   mkimage64 --ba IMAGE          a disk B then a disk A, tracks 0 to 79 each
//   mkimage64 --hostile IMAGE     64 disks whose every lookup walks 60,000
//                                 records first
//   mkimage64 --dense IMAGE       64 disks A in one chain of records whose
//                                 counts never end a walk
//   mkimage64 --own-starts IMAGE  the same, each track starting at its own
//                                 record
//   mkimage64 --sparse IMAGE      a chain of records 64 KiB apart, each track
//                                 its own start
//   mkimage64 --million IMAGE     a dense chain of a million records, beyond
//                                 which no walk reaches
//   mkimage64 --long-walks IMAGE  one disk on a chain of 1,500 records 64 KiB
//                                 apart, every track walking 750 or more
//   mkimage64 --long-walks-64 IMAGE  the same chain walked by 64 disks
#include "bench_images.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

struct Kind {
    const char* flag;
    d88test::Bytes (*make)();
};

const Kind KINDS[] = {
    {"--ba", d88bench::diskBThenA},        {"--hostile", d88bench::hostileDisks},
    {"--dense", d88bench::denseChain},     {"--own-starts", d88bench::ownStartChain},
    {"--sparse", d88bench::sparseChain},   {"--million", d88bench::millionChain},
    {"--long-walks", d88bench::longWalks}, {"--long-walks-64", d88bench::longWalks64},
};

} // namespace

int main(int argc, char* argv[])
{
    const Kind* kind = nullptr;
    if (argc == 3) {
        for (const Kind& k : KINDS) {
            if (std::strcmp(argv[1], k.flag) == 0) {
                kind = &k;
            }
        }
    }
    if (argc != 2 && kind == nullptr) {
        std::fprintf(stderr, "usage: mkimage64 [--ba | --hostile | --dense | --own-starts | "
                             "--sparse | --million | --long-walks | --long-walks-64] IMAGE\n");
        return 2;
    }
    try {
        const char* path = argv[argc - 1];
        d88test::writeFile(path, kind == nullptr ? d88bench::disksA(64) : kind->make());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkimage64: %s\n", e.what());
        return 1;
    }
    return 0;
}
