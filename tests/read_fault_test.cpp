// The reader and its stream on an image file that fails: each case names the
// read that goes wrong by what it covers (a disk's header, a record's header
// or data), and the whole job of a run on a disk B and a disk A must give
// exactly what the bytes still readable allow, and tell the error.
#include "d88image.h"
#include "fault_image_file.h"
#include "image_builder.h"
#include "image_stream.h"
#include "product.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

using namespace d88test;

namespace {

constexpr int64_t RECORD = 16 + 256;

// Where the parts of the image lie in the file.
class Layout {
public:
    explicit Layout(const Bytes& image)
    {
        for (size_t pos = 0; pos + 688 <= image.size(); pos += getLE32(&image[pos + 0x1C])) {
            std::vector<int64_t> tracks;
            for (size_t t = 0; t < 164; ++t) {
                tracks.push_back(getLE32(&image[pos + 0x20 + 4 * t]));
            }
            disks.push_back(static_cast<int64_t>(pos));
            trackPos.push_back(tracks);
        }
    }

    int64_t disk(int k) const { return disks.at(static_cast<size_t>(k)); }
    // The sector header of record R (R1 first) of a standard track.
    int64_t header(int k, int track, int r) const
    {
        return disk(k) + trackPos.at(static_cast<size_t>(k)).at(static_cast<size_t>(track)) +
               (r - 1) * RECORD;
    }
    int64_t data(int k, int track, int r) const { return header(k, track, r) + 16; }

private:
    std::vector<int64_t> disks;
    std::vector<std::vector<int64_t>> trackPos;
};

// Disk B (track 0 only), then disk A with tracks 0 to 74: disk 1 is A.
const Bytes& image()
{
    static const Bytes bytes = buildImage({productDisk('B'), productDisk('A', 74)});
    return bytes;
}

const Layout& layout()
{
    static const Layout l(image());
    return l;
}

using Job = std::map<std::string, int>;

// What a run of the tool reads, as counts: the disks found, then for each
// disk whether it was selected and the bytes of its identification sector,
// for disk A each file's run and the IDs of track 1, and the error kept.
// The faults are set after the scan when afterScan says so, and the disk
// heals (no fault left) after the step named healAfter.
Job runJob(const std::vector<ReadFault>& faults, bool afterScan, const std::string& healAfter)
{
    TempDir dir;
    writeFile(dir.file("game.d88"), image());
    setReadFaults(afterScan ? std::vector<ReadFault>{} : faults);
    D88Image reader;
    Job job;
    if (!reader.open(dir.file("game.d88").c_str())) {
        job["open"] = 0;
        return job;
    }
    if (afterScan) {
        setReadFaults(faults);
    }
    const auto step = [&](const std::string& name, int value) {
        job[name] = value;
        if (name == healAfter) {
            setReadFaults({});
        }
    };
    job["disks"] = reader.diskCount();
    static uint8_t buffer[SECTOR_BUFFER_SIZE];
    for (int32_t i = 0; i < reader.diskCount(); ++i) {
        const std::string disk = std::to_string(i) + ".";
        step(disk + "selected", reader.selectDisk(i) ? 1 : 0);
        reader.setSectorRange(FIRST_SECTOR, LAST_SECTOR);
        step(disk + "id",
             reader.readSector(ID_TRACK, ID_C, ID_H, ID_R, ID_N, buffer, ID_READ_SIZE));
        if (i != 1) {
            continue;
        }
        for (const CutFile& file : CUT_FILES.files) {
            const ExtractRow& row = file.row;
            step(disk + file.name,
                 reader.readSectors(row.track, cylinderOf(row.track), headOf(row.track), row.r,
                                    row.n, buffer, row.skip + row.length));
        }
        step(disk + "ids", reader.readTrackIds(1, buffer, SECTOR_BUFFER_SIZE));
    }
    job["error"] = reader.readError();
    setReadFaults({});
    return job;
}

Job healthyJob()
{
    Job job = {{"disks", 2},  {"0.selected", 1}, {"0.id", 256}, {"1.selected", 1},
               {"1.id", 256}, {"1.ids", 64},     {"error", 0}};
    for (const CutFile& file : CUT_FILES.files) {
        job[std::string("1.") + file.name] = file.row.length;
    }
    return job;
}

struct FaultCase {
    const char* name;
    std::vector<ReadFault> faults;
    // What differs from a healthy run; -1: not reached.
    Job changed;
    bool afterScan = false;
    std::string healAfter;
};

FaultCase faultCase(const char* name, const std::vector<ReadFault>& faults, const Job& changed,
                    bool afterScan = false, const std::string& healAfter = "")
{
    return {name, faults, changed, afterScan, healAfter};
}

ReadFault spot(ReadFault::Mode mode, int64_t from, int64_t size, int error = EIO)
{
    ReadFault fault;
    fault.mode = mode;
    fault.from = from;
    fault.to = from + size;
    fault.error = error;
    return fault;
}

std::vector<FaultCase> faultCases()
{
    const Layout& at = layout();
    using F = ReadFault;
    return {
        faultCase("Healthy", {}, {}),
        // MUS11 is track 73 R9-R16 and track 74 R1-R8: a bad spot in R7 of
        // track 74 leaves 14 sectors, and is an error, not the end.
        faultCase("BadSpotInMus11", {spot(F::BadSpot, at.data(1, 74, 7) + 100, 512)},
                  {{"1.MUS11", 3584}, {"error", EIO}}),
        // A count cut short without an error is read on.
        faultCase("ShortCountInMus11", {spot(F::ShortCount, at.data(1, 74, 7) + 100, 512)}, {}),
        faultCase("ShortCountInATrackHeader", {spot(F::ShortCount, at.header(1, 63, 5) + 3, 1)},
                  {}),
        // The walk of track 63 fails at R5's header, for MUS00 and again for
        // MUS01, whose walk starts afresh and meets it too.
        faultCase("BadSpotInATrackHeader", {spot(F::BadSpot, at.header(1, 63, 5) + 3, 1)},
                  {{"1.MUS00", 3072}, {"1.MUS01", 0}, {"error", EIO}}),
        // The same failure, after which the disk answers again: the walk cut
        // short was not kept as ended, and MUS01 reads its sectors.
        faultCase("BadSpotInATrackHeaderThatHeals", {spot(F::BadSpot, at.header(1, 63, 5) + 3, 1)},
                  {{"1.MUS00", 3072}, {"error", EIO}}, false, "1.MUS00"),
        // Track 12 is never needed: a device that fails the whole 64 KiB
        // fill around it still gives the bytes asked for, read alone.
        faultCase("WholeReadFailureOnAnUnusedTrack", {spot(F::WholeRead, at.data(1, 12, 1), 100)},
                  {}),
        // A fill cut short by a bad spot beyond the bytes asked for is no
        // failure of this read.
        faultCase("BadSpotOnAnUnusedTrack", {spot(F::BadSpot, at.data(1, 12, 1), 100)}, {}),
        // The scan cannot read disk A's header: the scan ends, disk B counts.
        faultCase("BadSpotInTheSecondDiskHeaderAtTheScan", {spot(F::BadSpot, at.disk(1), 688)},
                  {{"disks", 1},
                   {"1.selected", -1},
                   {"1.id", -1},
                   {"1.runs", -1},
                   {"1.ids", -1},
                   {"error", EIO}}),
        // Read whole at the scan, disk A's header fails when it is selected.
        faultCase(
            "BadSpotInTheSecondDiskHeaderAtSelection", {spot(F::BadSpot, at.disk(1) + 100, 16)},
            {{"1.selected", 0}, {"1.id", 0}, {"1.runs", 0}, {"1.ids", 0}, {"error", EIO}}, true),
        // PROG stops at track 1 R3's header; the list of track 1 stops there too.
        faultCase("BadSpotInTrackOneHeader", {spot(F::BadSpot, at.header(1, 1, 3), 16)},
                  {{"1.PROG", 512}, {"1.ids", 8}, {"error", EIO}}),
        // The first error is the one kept.
        faultCase("FirstErrorIsKept",
                  {spot(F::BadSpot, at.data(0, 0, 2), 16, ENXIO),
                   spot(F::BadSpot, at.data(1, 74, 7) + 100, 512)},
                  {{"0.id", 0}, {"1.MUS11", 3584}, {"error", ENXIO}}),
    };
}

// A failing case is named, not dumped as bytes.
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ReadFaults, RunReadsWhatCanBeReadAndKeepsTheError)
{
    const FaultCase& c = GetParam();
    Job wanted = healthyJob();
    for (const auto& [key, value] : c.changed) {
        // "1.runs" stands for the runs of all thirteen files.
        std::vector<std::string> keys = {key};
        if (key == "1.runs") {
            keys.clear();
            std::transform(std::begin(CUT_FILES.files), std::end(CUT_FILES.files),
                           std::back_inserter(keys),
                           [](const CutFile& file) { return std::string("1.") + file.name; });
        }
        for (const std::string& k : keys) {
            if (value < 0) {
                wanted.erase(k);
            } else {
                wanted[k] = value;
            }
        }
    }
    EXPECT_EQ(runJob(c.faults, c.afterScan, c.healAfter), wanted);
}

std::string faultCaseName(const ::testing::TestParamInfo<FaultCase>& param)
{
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadFaults, ::testing::ValuesIn(faultCases()), faultCaseName);

// A short count is asked on at once, where it stopped, and a failure beyond
// the bytes asked for costs no error: the stream's own reads.
TEST(ReadFaultStream, ShortCountIsAskedOnWhereItStopped)
{
    TempDir dir;
    Bytes file(3000);
    for (size_t k = 0; k < file.size(); ++k) {
        file[k] = static_cast<uint8_t>(k * 7);
    }
    writeFile(dir.file("f"), file);
    ImageStream stream;
    setReadFaults({spot(ReadFault::ShortCount, 1000, 1)});
    ASSERT_TRUE(stream.open(dir.file("f").c_str()));
    uint8_t got[100];
    ASSERT_TRUE(stream.seek(950));
    EXPECT_EQ(stream.readAlone(got, 100), 100u);
    EXPECT_EQ(Bytes(got, got + 100), Bytes(file.begin() + 950, file.begin() + 1050));
    const std::vector<ReadCall>& calls = readCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].offset, 950);
    EXPECT_EQ(calls[0].result, 50);
    EXPECT_EQ(calls[1].offset, 1000);
    EXPECT_EQ(calls[1].count, 50u);
    EXPECT_EQ(stream.error(), 0);
    setReadFaults({});
}

// A file layer that says it gave more than was asked for: the stream takes
// no more than it asked, so its buffer never claims bytes it does not hold.
TEST(ReadFaultStream, ACountBeyondWhatWasAskedIsCut)
{
    TempDir dir;
    const size_t size = 3 * ImageStream::BUFFER_SIZE;
    Bytes file(size);
    for (size_t k = 0; k < file.size(); ++k) {
        file[k] = static_cast<uint8_t>(k * 7 + k / 251);
    }
    writeFile(dir.file("f"), file);
    ImageStream stream;
    setReadFaults({spot(ReadFault::OverCount, 0, 4096)});
    ASSERT_TRUE(stream.open(dir.file("f").c_str()));
    uint8_t got[16];
    ASSERT_EQ(stream.read(got, 16), 16u);
    EXPECT_EQ(Bytes(got, got + 16), Bytes(file.begin(), file.begin() + 16));
    // Past the buffer's real end, inside the bytes the layer claimed.
    const int64_t beyond = static_cast<int64_t>(ImageStream::BUFFER_SIZE) + 100;
    const uint64_t before = stream.fileReads();
    ASSERT_TRUE(stream.seek(beyond));
    ASSERT_EQ(stream.read(got, 16), 16u);
    EXPECT_EQ(Bytes(got, got + 16), Bytes(file.begin() + beyond, file.begin() + beyond + 16));
    EXPECT_EQ(stream.fileReads(), before + 1);
    EXPECT_EQ(stream.error(), 0);
    setReadFaults({});
}

// Where the file is not mapped (as in the page's worker), a far header read
// once is kept: the walks along one chain of far-apart records read it once,
// until the stream is dropped, and serves a plain read of it too. A read
// that failed is not kept, nor does a header kept stand in for a read of
// another size.
TEST(ReadFaultStream, FarHeadersAreReadOnceUntilDropped)
{
    TempDir dir;
    const int64_t size = 8 * static_cast<int64_t>(ImageStream::BUFFER_SIZE);
    Bytes file(static_cast<size_t>(size));
    for (size_t k = 0; k < file.size(); ++k) {
        file[k] = static_cast<uint8_t>(k * 7 + k / 251);
    }
    writeFile(dir.file("f"), file);
    // A chain of headers 64 KiB + 16 bytes apart, and one 10 bytes short of
    // the end of the file, walked twice; the sixth lies on a bad spot.
    const int64_t step = static_cast<int64_t>(ImageStream::BUFFER_SIZE) + 16;
    std::vector<int64_t> chain;
    for (int64_t at = 3; at < size; at += step) {
        chain.push_back(at);
    }
    chain.push_back(size - 10);
    const int64_t bad = chain[5];
    setReadFaults({spot(ReadFault::BadSpot, bad + 4, 1)});
    ImageStream stream;
    ASSERT_TRUE(stream.open(dir.file("f").c_str()));
    const auto walk = [&](const char* what) {
        SCOPED_TRACE(what);
        for (const int64_t at : chain) {
            uint8_t got[16] = {};
            ASSERT_TRUE(stream.seek(at));
            const size_t wanted =
                at == bad ? 4 : static_cast<size_t>(std::min<int64_t>(16, size - at));
            ASSERT_EQ(stream.readFar(got, 16), wanted) << at;
            EXPECT_EQ(Bytes(got, got + wanted),
                      Bytes(file.begin() + static_cast<std::ptrdiff_t>(at),
                            file.begin() +
                                static_cast<std::ptrdiff_t>(at + static_cast<int64_t>(wanted))));
        }
    };
    const auto readsOf = [](int64_t at) {
        const std::vector<ReadCall>& calls = readCalls();
        return std::count_if(calls.begin(), calls.end(),
                             [at](const ReadCall& call) { return call.offset == at; });
    };
    walk("first");
    walk("again");
    EXPECT_EQ(readsOf(3), 1);
    EXPECT_EQ(readsOf(size - 10), 1);
    EXPECT_EQ(readsOf(size), 1) << "the end of the file, asked once";
    EXPECT_EQ(readsOf(bad), 2) << "the failed read is asked again";
    EXPECT_EQ(stream.failures(), 2u);
    // A plain read of a header kept takes it from there too, and fills no
    // buffer for it: a walk that starts on one reads nothing.
    uint8_t header[16];
    ASSERT_TRUE(stream.seek(chain[2]));
    ASSERT_EQ(stream.read(header, 16), 16u);
    EXPECT_EQ(Bytes(header, header + 16),
              Bytes(file.begin() + static_cast<std::ptrdiff_t>(chain[2]),
                    file.begin() + static_cast<std::ptrdiff_t>(chain[2] + 16)));
    EXPECT_EQ(readsOf(chain[2]), 1);
    // Another size is read from the file, as a read of it asks.
    uint8_t eight[8];
    ASSERT_TRUE(stream.seek(3));
    ASSERT_EQ(stream.readFar(eight, 8), 8u);
    EXPECT_EQ(readsOf(3), 2);
    // Dropped, the file is read afresh.
    std::filesystem::resize_file(dir.file("f"), 100);
    stream.drop();
    uint8_t got[16];
    ASSERT_TRUE(stream.seek(3 + step));
    EXPECT_EQ(stream.readFar(got, 16), 0u);
    setReadFaults({});
}

// A stream opened again starts afresh: the error of the image read before
// is not the next one's.
TEST(ReadFaultStream, AReopenedStreamForgetsTheLastImagesError)
{
    TempDir dir;
    writeFile(dir.file("bad"), Bytes(3000, 1));
    writeFile(dir.file("good"), Bytes(3000, 2));
    ImageStream stream;
    setReadFaults({spot(ReadFault::BadSpot, 0, 3000)});
    ASSERT_TRUE(stream.open(dir.file("bad").c_str()));
    uint8_t got[100];
    EXPECT_EQ(stream.read(got, 100), 0u);
    EXPECT_EQ(stream.error(), EIO);
    EXPECT_EQ(stream.failures(), 1u);
    setReadFaults({});
    for (const bool closedFirst : {false, true}) {
        SCOPED_TRACE(closedFirst ? "closed, then opened" : "opened over the last");
        if (closedFirst) {
            stream.close();
        }
        ASSERT_TRUE(stream.open(dir.file("good").c_str()));
        ASSERT_TRUE(stream.seek(0));
        EXPECT_EQ(stream.read(got, 100), 100u);
        EXPECT_EQ(got[0], 2);
        EXPECT_EQ(stream.error(), 0);
        EXPECT_EQ(stream.failures(), 0u);
    }
}

} // namespace
