// The reader on the calls the tool makes: the scan of the disks in open, one
// sector, the longest run of sectors, and all that a run reads for disk A.
#include "bench_support.h"

#include "d88image.h"
#include "image_builder.h"
#include "product.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

using d88bench::fail;
using d88bench::images;
using d88test::Bytes;

// The tool's view of disk A, disk 0 of the sample: selected, sector range
// 1 to 16.
bool openDiskA(D88Image& image)
{
    if (!image.open(images().sample.c_str()) || !image.selectDisk(0)) {
        return false;
    }
    image.setSectorRange(1, 16);
    return true;
}

// open reads one 688-byte header per disk; 64 disks is the most it scans.
void BM_Scan64Disks(benchmark::State& state)
{
    for (auto _ : state) {
        D88Image image;
        if (!image.open(images().disksA64.c_str()) || image.diskCount() != 64) {
            fail(state, "the scan did not find 64 disks");
            break;
        }
        benchmark::DoNotOptimize(image.diskCount());
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_Scan64Disks);

// Every lookup walks track 1 (C0 H1) from its first record: R1 is found at
// once, R16 after stepping over the fifteen records before it.
void BM_ReadSector(benchmark::State& state, int r)
{
    D88Image image;
    uint8_t dest[256] = {};
    if (!openDiskA(image) || image.readSector(1, 0, 1, r, 1, dest, 256) != 256 ||
        Bytes(dest, dest + 256) != d88test::sectorData(1, r)) {
        fail(state, "track 1 R" + std::to_string(r) + " did not read back");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(image.readSector(1, 0, 1, r, 1, dest, 256));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 256);
}
BENCHMARK_CAPTURE(BM_ReadSector, first_record_R1, 1);
BENCHMARK_CAPTURE(BM_ReadSector, last_record_R16, 16);

// The PROG run: track 1 C0 H1 R1 on, 104 sectors over tracks 1 to 7.
void BM_ReadSectorsProg(benchmark::State& state)
{
    constexpr int32_t length = 26624;
    D88Image image;
    Bytes dest(length);
    if (!openDiskA(image) || image.readSectors(1, 0, 1, 1, 1, dest.data(), length) != length ||
        dest != d88test::sectorRun(1, 1, 104)) {
        fail(state, "the PROG run did not read back");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(image.readSectors(1, 0, 1, 1, 1, dest.data(), length));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * length);
}
BENCHMARK(BM_ReadSectorsProg);

// All that a run reads for one disk A, without writing a file: the header,
// the identification sector and the thirteen runs of the tool's extraction
// table.
void BM_DiskAJobReads(benchmark::State& state)
{
    int32_t expected = ID_READ_SIZE;
    int32_t longest = 0;
    for (const CutFile& file : CUT_FILES.files) {
        expected += file.row.length;
        longest = std::max(longest, file.row.skip + file.row.length);
    }
    D88Image image;
    Bytes dest(static_cast<size_t>(longest));
    if (!openDiskA(image)) {
        fail(state, "the sample did not open");
        return;
    }
    const auto readRun = [&image, &dest](const ExtractRow& row) {
        return image.readSectors(row.track, cylinderOf(row.track), headOf(row.track), row.r, row.n,
                                 dest.data(), row.skip + row.length);
    };
    for (auto _ : state) {
        image.selectDisk(0);
        image.setSectorRange(FIRST_SECTOR, LAST_SECTOR);
        int32_t got = image.readSector(ID_TRACK, ID_C, ID_H, ID_R, ID_N, dest.data(), ID_READ_SIZE);
        for (const CutFile& file : CUT_FILES.files) {
            got += readRun(file.row);
        }
        if (got != expected) {
            fail(state, "the runs of disk A did not read whole");
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * expected);
}
BENCHMARK(BM_DiskAJobReads);

} // namespace
