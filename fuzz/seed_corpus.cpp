// The fuzz target's seed corpus, made by the tests' image builder, and the
// conversions between fuzz inputs and their kept text form.
//
//   d88image_fuzz_corpus seeds DIR             write the seeds as DIR/*.d88
//   d88image_fuzz_corpus decode DIR FILE.hex...  write each input as DIR/FILE
//   d88image_fuzz_corpus hex FILE [LINE...]    print FILE in text form, the
//                                              LINEs as a comment above it
#include "fuzz_params.h"
#include "hex_input.h"
#include "image_builder.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

using namespace d88test;

namespace {

namespace fs = std::filesystem;

struct Seed {
    std::string name;
    Bytes bytes;
};

// A disk A with every track that the tool reads: 0, 1 to 7 and 62 to 74.
Disk fullDiskA()
{
    Disk disk = productDisk('A', 7);
    for (int t = 62; t <= 74; ++t) {
        disk.tracks[t] = standardTrack(t);
    }
    return disk;
}

// A disk of header and track 0 only, with the given track 0 records.
Disk diskWithTrack0(std::vector<SectorRecord> records)
{
    Disk disk;
    disk.name = "TRACK 0";
    disk.tracks[0] = std::move(records);
    return disk;
}

SectorRecord record(uint8_t c, uint8_t h, uint8_t r, uint8_t n, size_t size, uint8_t fill)
{
    SectorRecord rec;
    rec.c = c;
    rec.h = h;
    rec.r = r;
    rec.n = n;
    rec.data = Bytes(size, fill);
    return rec;
}

Bytes withParams(Bytes bytes, const d88fuzz::FuzzParams& params)
{
    uint8_t p[d88fuzz::PARAMS_SIZE];
    if (!d88fuzz::encodeParams(params, p)) {
        throw std::runtime_error("seed parameters out of range");
    }
    bytes.insert(bytes.end(), p, p + d88fuzz::PARAMS_SIZE);
    return bytes;
}

Bytes truncated(Bytes bytes, size_t drop)
{
    bytes.resize(bytes.size() > drop ? bytes.size() - drop : 0);
    return bytes;
}

std::vector<Seed> regularSeeds()
{
    std::vector<Seed> seeds;
    seeds.push_back({"disk-a-full", buildImage({fullDiskA()})});
    seeds.push_back({"disk-b-id-only", buildImage({productDisk('B')})});

    Disk other;
    other.name = "UNRELATED";
    other.tracks[0] = standardTrack(0);
    seeds.push_back({"three-disks", buildImage({productDisk('A', 2), productDisk('B'), other})});

    // Short of the runs: PROG stops in track 2, the music runs find nothing.
    seeds.push_back({"disk-a-tracks-0-2", buildImage({productDisk('A', 2)})});

    // One disk, then a run of the tool's size from another sector range.
    d88fuzz::FuzzParams range;
    range.first = 3;
    range.last = 14;
    range.track = 1;
    range.c = 0;
    range.h = 1;
    range.r = 3;
    range.n = 1;
    range.length = 0x1000;
    range.capacity = 63;
    seeds.push_back({"disk-a-range-3-14", withParams(buildImage({productDisk('A', 3)}), range)});

    // A run that would go on past track 163.
    Disk last = productDisk('A');
    last.tracks[162] = standardTrack(162);
    last.tracks[163] = standardTrack(163);
    d88fuzz::FuzzParams edge;
    edge.first = 1;
    edge.last = 16;
    edge.track = 162;
    edge.c = 81;
    edge.h = 0;
    edge.r = 1;
    edge.n = 1;
    edge.length = 0x3000;
    edge.capacity = 96;
    seeds.push_back({"tracks-162-163", withParams(buildImage({last}), edge)});
    return seeds;
}

std::vector<Seed> diskLevelSeeds()
{
    std::vector<Seed> seeds;
    seeds.push_back({"empty", {}});
    seeds.push_back({"truncated-header", truncated(buildImage({productDisk('A')}), 4353)});

    Disk headerOnly;
    headerOnly.name = "HEADER";
    const Bytes one = buildDisk(headerOnly);
    Bytes shortTail = one;
    shortTail.insert(shortTail.end(), 687, 0x5A);
    seeds.push_back({"disk-then-687-bytes", shortTail});
    Bytes longTail = one;
    longTail.insert(longTail.end(), 688, 0x5A);
    seeds.push_back({"disk-then-688-bytes", longTail});

    Disk zero = productDisk('A', 1);
    zero.size = 0;
    seeds.push_back({"size-zero", buildImage({zero})});

    Disk small = productDisk('A');
    small.size = 16;
    seeds.push_back({"size-below-header", buildImage({small, productDisk('B')})});

    Disk huge = productDisk('A');
    huge.size = 0xFFFFFFFFu;
    seeds.push_back({"size-huge", buildImage({huge, productDisk('B')})});

    Disk pastEnd = productDisk('A');
    pastEnd.size = 0x00100000u;
    seeds.push_back({"size-past-end", buildImage({pastEnd, productDisk('B')})});

    seeds.push_back({"disks-64", buildImage(std::vector<Disk>(64, headerOnly))});
    seeds.push_back({"disks-65", buildImage(std::vector<Disk>(65, headerOnly))});

    Disk named = productDisk('A');
    named.name = "ABCDEFGHIJKLMNOPQ";
    named.media = 0xFF;
    named.writeProtect = 0x10;
    Disk nul = productDisk('B');
    nul.name = std::string("DISK\0B", 6);
    seeds.push_back({"names-and-media", buildImage({named, nul})});
    return seeds;
}

std::vector<Seed> trackTableSeeds()
{
    std::vector<Seed> seeds;
    Disk absent = productDisk('A', 3);
    absent.trackPos[1] = 0;
    seeds.push_back({"track-entry-zero", buildImage({absent})});

    // Entries at the size field, just past it, and 2^31 and above.
    Disk edges = productDisk('A', 3);
    const auto size = static_cast<uint32_t>(buildDisk(edges).size());
    edges.trackPos[1] = size;
    edges.trackPos[2] = size + 1;
    edges.trackPos[3] = 0x80000000u;
    edges.trackPos[4] = 0xFFFFFFFFu;
    seeds.push_back({"track-entries-at-and-past-size", buildImage({edges})});

    // The second disk's track 0 lies before it, inside the first disk.
    Disk back = productDisk('B');
    back.trackPos[0] = 0u - 0x1000u;
    seeds.push_back({"track-entry-before-disk", buildImage({productDisk('A', 1), back})});

    // Two entries share one track's records.
    Disk shared = productDisk('A', 1);
    shared.trackPos[2] = 0x2B0;
    seeds.push_back({"track-entries-shared", buildImage({shared})});
    return seeds;
}

std::vector<Seed> trackLevelSeeds()
{
    std::vector<Seed> seeds;

    // The identification sector behind a header whose sector count is 0.
    std::vector<SectorRecord> countZero = standardTrack(0);
    countZero[1].data = idSector('A');
    countZero[0].sectorCount = 0;
    seeds.push_back({"sector-count-zero", buildImage({diskWithTrack0(countZero)})});

    // Counts that disagree: the walk leaves track 0 and goes on into track 1.
    Disk mismatch = productDisk('A', 2);
    for (SectorRecord& rec : mismatch.tracks[0]) {
        rec.sectorCount = 40;
    }
    mismatch.tracks[1][3].sectorCount = 2;
    seeds.push_back({"sector-counts-disagree", buildImage({mismatch})});

    // The data of the last record runs past the end of the file.
    std::vector<SectorRecord> pastEnd = standardTrack(0);
    pastEnd.resize(2);
    pastEnd[1].data = idSector('A');
    pastEnd[1].data.resize(100);
    pastEnd[1].dataSize = 256;
    seeds.push_back({"data-past-end", buildImage({diskWithTrack0(pastEnd)})});

    std::vector<SectorRecord> huge = standardTrack(0);
    huge[0].dataSize = 0xFFFF;
    seeds.push_back({"data-size-ffff", buildImage({diskWithTrack0(huge)})});

    // The file ends inside a sector header.
    seeds.push_back({"header-past-end", truncated(buildImage({productDisk('A')}), 256 + 8)});

    // Size codes 0 to 3, 7 and 255, with data that matches N or does not.
    std::vector<SectorRecord> sizes = {
        record(0, 0, 1, 0, 128, 0x10), record(0, 0, 2, 2, 512, 0x11),
        record(0, 0, 2, 1, 256, 0x12), record(0, 0, 3, 3, 1024, 0x13),
        record(0, 0, 4, 7, 16, 0x14),  record(0, 0, 5, 0xFF, 0, 0x15),
        record(0, 0, 6, 1, 100, 0x16), record(0, 0, 7, 1, 300, 0x17)};
    seeds.push_back({"odd-size-codes", buildImage({diskWithTrack0(sizes)})});

    std::vector<SectorRecord> empty = standardTrack(0);
    empty[1].data.clear();
    seeds.push_back({"data-size-zero", buildImage({diskWithTrack0(empty)})});

    std::vector<SectorRecord> twice = standardTrack(0);
    twice[5] = twice[1];
    twice[1].data = idSector('A');
    seeds.push_back({"duplicate-ids", buildImage({diskWithTrack0(twice)})});

    // R12 of track 62 short: MUS00 stops after three sectors.
    Disk shortSector = fullDiskA();
    shortSector.tracks[62][11].data.resize(100);
    seeds.push_back({"short-sector-in-run", buildImage({shortSector})});

    // A first record so long that the identification sector's header, and
    // then its data, cross the end of the reader's 64 KiB buffer.
    for (const size_t straddle : {size_t{8}, size_t{16 + 100}}) {
        std::vector<SectorRecord> across = standardTrack(0);
        across[1].data = idSector('A');
        across[0].data.assign(0x10000 - 688 - 16 - straddle, 0x5A);
        seeds.push_back({"across-buffer-edge-" + std::to_string(straddle),
                         buildImage({diskWithTrack0(across)})});
    }

    // H 2 and C beyond the track's own: the IDs are compared, never derived.
    std::vector<SectorRecord> odd = standardTrack(0);
    odd[0].h = 2;
    odd[2].c = 0xFF;
    odd[3].r = 0;
    seeds.push_back({"odd-ids", buildImage({diskWithTrack0(odd)})});

    // A track of 600 records, far more than a real one holds, with copies of
    // the identification sector among them: long walks are looked up by hash.
    std::vector<SectorRecord> longWalk = standardTrack(0);
    SectorRecord filler = longWalk[0];
    filler.data.clear();
    filler.r = 0xEE;
    longWalk.insert(longWalk.begin(), 600, filler);
    for (SectorRecord& rec : longWalk) {
        rec.sectorCount = 0xFFFF;
    }
    longWalk[300] = longWalk[600 + 1];
    seeds.push_back({"long-walk", buildImage({diskWithTrack0(longWalk)})});
    return seeds;
}

std::vector<Seed> allSeeds()
{
    std::vector<Seed> seeds;
    for (auto* group : {regularSeeds, diskLevelSeeds, trackTableSeeds, trackLevelSeeds}) {
        std::vector<Seed> more = group();
        seeds.insert(seeds.end(), std::make_move_iterator(more.begin()),
                     std::make_move_iterator(more.end()));
    }
    return seeds;
}

int writeSeeds(const fs::path& dir)
{
    fs::create_directories(dir);
    // Seeds that were renamed or dropped must not linger in the corpus.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".d88") {
            fs::remove(entry.path());
        }
    }
    const std::vector<Seed> seeds = allSeeds();
    for (const Seed& seed : seeds) {
        writeFile((dir / (seed.name + ".d88")).string(), seed.bytes);
    }
    std::printf("wrote %zu seeds to %s\n", seeds.size(), dir.string().c_str());
    return 0;
}

int decode(const fs::path& dir, const std::vector<std::string>& files)
{
    fs::create_directories(dir);
    for (const std::string& file : files) {
        const std::optional<Bytes> bytes = d88fuzz::loadInput(file);
        if (!bytes) {
            std::fprintf(stderr, "d88image_fuzz_corpus: cannot decode %s\n", file.c_str());
            return 1;
        }
        writeFile((dir / fs::path(file).stem()).string(), *bytes);
    }
    return 0;
}

int printHex(const std::string& file, const std::vector<std::string>& comment)
{
    const Bytes bytes = readFile(file);
    std::fputs(d88fuzz::toHex(bytes, comment).c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    try {
        if (args.size() == 2 && args[0] == "seeds") {
            return writeSeeds(args[1]);
        }
        if (args.size() >= 2 && args[0] == "decode") {
            return decode(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
        }
        if (args.size() >= 2 && args[0] == "hex") {
            return printHex(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "d88image_fuzz_corpus: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: d88image_fuzz_corpus seeds DIR | decode DIR FILE.hex... | "
                         "hex FILE [LINE...]\n");
    return 2;
}
