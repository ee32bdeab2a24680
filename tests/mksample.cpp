// Writes the sample image that the README's quick start runs d88cut on, and
// checks what d88cut cut from it.
//
//   mksample IMAGE        write the sample image
//   mksample --check DIR  compare PROG and MUS00..MUS11 in DIR with the image
//
// The sample is synthetic: disk A carries tracks 0 to 79 with labelled
// sectors, disk B only its identification sector, and a third disk has no
// signature at all.
#include "image_builder.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

using namespace d88test;

namespace {

Bytes sampleImage()
{
    Disk a = productDisk('A', 79);
    a.name = "SAMPLE A";
    Disk b = productDisk('B');
    b.name = "SAMPLE B";
    Disk other;
    other.name = "UNRELATED";
    other.tracks[0] = standardTrack(0);
    return buildImage({a, b, other});
}

int check(const std::string& dir)
{
    struct Expected {
        std::string name;
        Bytes bytes;
    };
    Expected files[13];
    files[0] = {"PROG", sectorRun(1, 1, 104)};
    for (int k = 0; k < 12; ++k) {
        char name[8];
        std::snprintf(name, sizeof name, "MUS%02d", k);
        files[1 + k] = {name, sectorRun(62 + k, 9, 16)};
    }
    int bad = 0;
    for (const Expected& file : files) {
        Bytes got;
        try {
            got = readFile(dir + "/" + file.name);
        } catch (const std::exception&) {
            std::printf("  %-6s missing\n", file.name.c_str());
            ++bad;
            continue;
        }
        const bool same = got == file.bytes;
        std::printf("  %-6s %6zu bytes  %s\n", file.name.c_str(), got.size(),
                    same ? "matches the sectors on the disk" : "DIFFERS from the disk");
        bad += same ? 0 : 1;
    }
    return bad == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    try {
        if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
            return check(argv[2]);
        }
        if (argc == 2) {
            writeFile(argv[1], sampleImage());
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mksample: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: mksample IMAGE | mksample --check DIR\n");
    return 2;
}
