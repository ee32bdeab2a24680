#include "d88image.h"
#include "open_descriptors.h"
#include "pipe_files.h"
#include "test_support.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

using namespace d88test;

namespace {

// Every buffer handed to the reader starts out filled with this, so a byte
// stored where none should be shows in the comparison.
constexpr uint8_t UNTOUCHED = 0xA5;

constexpr uint32_t HEADER_BYTES = 688;
// A track of the tool's geometry: 16 records of a 16-byte header and 256 bytes.
constexpr uint32_t RECORD_BYTES = 16 + 256;
constexpr uint32_t TRACK_BYTES = 16 * RECORD_BYTES;

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

Bytes head(const Bytes& bytes, size_t n)
{
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)};
}

// What a buffer of `size` bytes must hold: `stored`, then untouched bytes.
Bytes storedThenUntouched(const Bytes& stored, size_t size)
{
    Bytes out = stored;
    out.resize(size, UNTOUCHED);
    return out;
}

SectorRecord record(int c, int h, int r, int n, Bytes data,
                    std::optional<uint16_t> sectorCount = std::nullopt)
{
    SectorRecord rec;
    rec.c = static_cast<uint8_t>(c);
    rec.h = static_cast<uint8_t>(h);
    rec.r = static_cast<uint8_t>(r);
    rec.n = static_cast<uint8_t>(n);
    rec.data = std::move(data);
    rec.sectorCount = sectorCount;
    return rec;
}

// Records R firstR..lastR with the given C, H and N, each holding
// sectorData(track, R), so a sector read from the wrong place shows.
std::vector<SectorRecord> sectorsOf(int track, int c, int h, int firstR, int lastR, int n = 1)
{
    std::vector<SectorRecord> records;
    for (int r = firstR; r <= lastR; ++r) {
        records.push_back(record(c, h, r, n, sectorData(track, r)));
    }
    return records;
}

// The ID entries readTrackIds should list for the first `count` records.
Bytes idsOf(const std::vector<SectorRecord>& records, size_t count)
{
    Bytes out;
    for (size_t k = 0; k < count && k < records.size(); ++k) {
        out.insert(out.end(), {records[k].c, records[k].h, records[k].r, records[k].n});
    }
    return out;
}

uint32_t le32At(const Bytes& bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// File offset of a built disk's track, from its track table.
size_t trackOffset(const Bytes& disk, int track)
{
    return le32At(disk, 0x20 + 4 * static_cast<size_t>(track));
}

// Offset of record R within a track of the tool's geometry.
size_t recordOffset(int r)
{
    return static_cast<size_t>(r - 1) * RECORD_BYTES;
}

Disk named(const std::string& name, std::optional<uint32_t> size = std::nullopt)
{
    Disk disk;
    disk.name = name;
    disk.size = size;
    return disk;
}

Disk twoTracks(const std::string& name = "SAMPLE")
{
    Disk disk = named(name);
    disk.tracks[0] = standardTrack(0);
    disk.tracks[1] = standardTrack(1);
    return disk;
}

std::string numberedName(int k)
{
    return "D" + std::to_string(k / 10) + std::to_string(k % 10);
}

std::vector<Disk> numberedDisks(int count)
{
    std::vector<Disk> disks;
    disks.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        disks.push_back(named(numberedName(k)));
    }
    return disks;
}

std::vector<std::string> numberedNames(int count)
{
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        names.push_back(numberedName(k));
    }
    return names;
}

std::vector<std::string> repeated(std::vector<std::string> names, const std::string& name,
                                  size_t total)
{
    names.resize(total, name);
    return names;
}

// An image written to a temporary file and a reader opened on it, with disk
// `disk` selected unless it is negative.
struct OpenImage {
    explicit OpenImage(const Bytes& bytes, int32_t disk = 0) : path(dir.file("image.d88"))
    {
        writeFile(path, bytes);
        EXPECT_TRUE(image.open(path.c_str()));
        if (disk >= 0) {
            EXPECT_TRUE(image.selectDisk(disk));
        }
    }

    TempDir dir;
    std::string path;
    D88Image image;
};

// The arguments of one reader call, each set by name over defaults of the
// tool's geometry, so a case row shows only what it changes.
class Ask {
public:
    Ask& disk(int32_t v) { return set(disk_, v); }
    // The sector range set before readSectors.
    Ask& range(int32_t first, int32_t last) { return set(first_, first).set(last_, last); }
    Ask& track(int32_t v) { return set(track_, v); }
    Ask& c(int32_t v) { return set(c_, v); }
    Ask& h(int32_t v) { return set(h_, v); }
    Ask& r(int32_t v) { return set(r_, v); }
    Ask& n(int32_t v) { return set(n_, v); }
    // maxLength of readSector, length of readSectors.
    Ask& length(int32_t v) { return set(length_, v); }

    int32_t disk() const { return disk_; }
    int32_t first() const { return first_; }
    int32_t last() const { return last_; }
    int32_t track() const { return track_; }
    int32_t c() const { return c_; }
    int32_t h() const { return h_; }
    int32_t r() const { return r_; }
    int32_t n() const { return n_; }
    int32_t length() const { return length_; }

private:
    Ask& set(int32_t& field, int32_t v)
    {
        field = v;
        return *this;
    }

    int32_t disk_ = 0;
    int32_t first_ = 1;
    int32_t last_ = 16;
    int32_t track_ = 0;
    int32_t c_ = 0;
    int32_t h_ = 0;
    int32_t r_ = 1;
    int32_t n_ = 1;
    int32_t length_ = 256;
};

template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

} // namespace

TEST(ByteOrder, AssemblesLittleEndianUnsigned)
{
    const uint8_t bytes[] = {0x78, 0x56, 0x34, 0xF2};
    EXPECT_EQ(getLE32(bytes), 0xF2345678u);
    EXPECT_EQ(getLE16(bytes + 2), 0xF234u);
}

// ---------------------------------------------------------------------------
// Opening: the scan for disks and its stops

namespace {

struct ScanCase {
    const char* name;
    Bytes (*image)();
    std::vector<std::string> names; // of the disks found, in order
};

void PrintTo(const ScanCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::vector<ScanCase> SCAN_CASES = {
    {"EmptyFile", [] { return Bytes{}; }, {}},
    {"ShorterThanHeader", [] { return Bytes(HEADER_BYTES - 1, 0); }, {}},
    {"OneDiskSizeEqualsFile", [] { return buildImage({twoTracks("ONE")}); }, {"ONE"}},
    {"ShortTailIgnored",
     [] {
         return cat({buildDisk(twoTracks("ONE")), Bytes(HEADER_BYTES - 1, 0xEE)});
     },
     {"ONE"}},
    // The tail's size field 0xEEEEEEEE then leads past 2 GiB and ends the scan.
    {"HeaderSizedTailIsADisk",
     [] {
         return cat({buildDisk(twoTracks("ONE")), Bytes(HEADER_BYTES, 0xEE)});
     },
     {"ONE", std::string(16, '\xEE')}},
    {"SizeZeroRepeatsOffset", [] { return buildImage({named("ZERO", 0)}); },
     repeated({}, "ZERO", static_cast<size_t>(MAX_DISKS))},
    {"SizeZeroOnSecondDisk",
     [] {
         return buildImage({named("FIRST"), named("STUCK", 0)});
     },
     repeated({"FIRST"}, "STUCK", static_cast<size_t>(MAX_DISKS))},
    {"Exactly64Disks", [] { return buildImage(numberedDisks(64)); }, numberedNames(64)},
    {"First64Of65Disks", [] { return buildImage(numberedDisks(65)); }, numberedNames(64)},
    {"SizePastEndOfFile",
     [] {
         return buildImage({named("FIRST"), named("LONG", 0x100000), named("THIRD")});
     },
     {"FIRST", "LONG"}},
    // The next offset would be 2^31: no valid position, the scan ends.
    {"NextOffsetAt2GiB",
     [] {
         return buildImage({named("HUGE", 0x80000000u), named("NEXT")});
     },
     {"HUGE"}},
    // 688 + (2^32 - 688): a 32-bit total would wrap to 0 and find 64 disks.
    {"TotalPast4GiBWouldWrapToZero",
     [] {
         return buildImage({named("FIRST"), named("WRAP", 0u - HEADER_BYTES)});
     },
     {"FIRST", "WRAP"}},
    // 689 + 0xFFFFFFFF: a 32-bit total would wrap to 688, a readable header.
    {"SizeAllOnesWouldWrapBack",
     [] {
         return cat({buildDisk(named("FIRST", HEADER_BYTES + 1)), Bytes{0},
                     buildDisk(named("ONES", 0xFFFFFFFFu))});
     },
     {"FIRST", "ONES"}},
};

class ReaderScan : public ::testing::TestWithParam<ScanCase> {};

} // namespace

TEST_P(ReaderScan, FindsTheDisksAtTheirOffsets)
{
    const ScanCase& c = GetParam();
    OpenImage f(c.image(), -1);
    ASSERT_EQ(f.image.diskCount(), static_cast<int32_t>(c.names.size()));
    // Each disk carries its own name, so a wrong offset shows as a wrong name.
    for (int32_t i = 0; i < f.image.diskCount(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(f.image.selectDisk(i));
        EXPECT_EQ(std::string(f.image.diskName()), c.names[static_cast<size_t>(i)]);
    }
    EXPECT_FALSE(f.image.selectDisk(f.image.diskCount()));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderScan, ::testing::ValuesIn(SCAN_CASES), caseName<ScanCase>);

// A sparse file with disk 1 ending at 2 GiB and readable bytes at 2^31: the
// disk there is not counted, but a track of disk 1 may still lie at 2^31.
TEST(ReaderLargeOffsets, DisksBelow2GiBCountAndTheirTracksReadBeyond)
{
    constexpr uint32_t NEAR_OFFSET = 0x80000000u - HEADER_BYTES;
    constexpr int64_t FAR_OFFSET = 0x80000000;

    Disk nearDisk = named("NEAR");
    nearDisk.trackPos[0] = HEADER_BYTES; // equal to its size, so it is walked
    Disk holder;
    holder.tracks[0] = {record(0, 0, 1, 1, sectorData(0, 1))};
    const Bytes built = buildDisk(holder);
    const Bytes far = Bytes(built.begin() + HEADER_BYTES, built.end());

    TempDir dir;
    const std::string path = dir.file("large.d88");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const auto put = [&out](const Bytes& bytes) {
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        };
        put(buildDisk(named("LOW", NEAR_OFFSET)));
        out.seekp(NEAR_OFFSET);
        put(buildDisk(nearDisk));
        out.seekp(FAR_OFFSET);
        put(far);
        put(Bytes(HEADER_BYTES, 0));
        ASSERT_TRUE(out.good());
    }

    D88Image image;
    ASSERT_TRUE(image.open(path.c_str()));
    EXPECT_EQ(image.diskCount(), 2);
    ASSERT_TRUE(image.selectDisk(1));
    EXPECT_STREQ(image.diskName(), "NEAR");

    Bytes dest(300, UNTOUCHED);
    EXPECT_EQ(image.readSector(0, 0, 0, 1, 1, dest.data(), 256), 256);
    EXPECT_TRUE(sameBytes(storedThenUntouched(sectorData(0, 1), dest.size()), dest));
    Bytes ids(8, UNTOUCHED);
    EXPECT_EQ(image.readTrackIds(0, ids.data(), 8), 4);
    EXPECT_TRUE(sameBytes(storedThenUntouched({0, 0, 1, 1}, ids.size()), ids));
}

TEST(ReaderOpen, MissingPathFailsAndLeavesReaderClosed)
{
    TempDir dir;
    D88Image image;
    EXPECT_FALSE(image.open(dir.file("missing.d88").c_str()));
    EXPECT_EQ(image.diskCount(), 0);
    EXPECT_FALSE(image.selectDisk(0));
    EXPECT_EQ(image.currentDisk(), -1);
}

// Neither can be walked as an image: a directory has no bytes to read, and a
// pipe cannot seek back to a track.
TEST(ReaderOpen, DirectoryAndPipeAreNotImages)
{
    TempDir dir;
    const Bytes disk = buildDisk(twoTracks("PIPED"));
    const FilledPipe pipe(Bytes(disk.begin(), disk.begin() + 4096));
    std::vector<std::string> paths = {dir.path()};
    if (!pipe.path().empty()) {
        paths.push_back(pipe.path());
    }

    const int before = openDescriptors();
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        D88Image image;
        EXPECT_FALSE(image.open(path.c_str()));
        EXPECT_EQ(image.diskCount(), 0);
        EXPECT_FALSE(image.selectDisk(0));
        EXPECT_EQ(openDescriptors(), before) << "a refused stream is closed";
    }
}

// A device reports no length; its disk headers are read like any others.
TEST(ReaderOpen, DeviceOfZerosHoldsSixtyFourEmptyDisks)
{
    D88Image image;
    ASSERT_TRUE(image.open("/dev/zero"));
    EXPECT_EQ(image.diskCount(), 64);
    for (const int32_t disk : {0, 63}) {
        ASSERT_TRUE(image.selectDisk(disk));
        EXPECT_EQ(image.currentDisk(), disk);
        EXPECT_EQ(image.mediaType(), 0);
        EXPECT_STREQ(image.diskName(), "");
    }
    Bytes dest(256, UNTOUCHED);
    EXPECT_EQ(image.readSector(0, 0, 0, 2, 1, dest.data(), 256), 0);
    EXPECT_TRUE(sameBytes(Bytes(256, UNTOUCHED), dest));
}

// A read that fails, rather than ends, is kept for the caller to tell; to the
// reader it is the end of the file. /proc/self/mem fails every read at an
// unmapped address, offset 0 among them.
TEST(ReaderOpen, ReadErrorIsKeptAndEndsTheScan)
{
    if (::access("/proc/self/mem", R_OK) != 0) {
        GTEST_SKIP() << "no /proc/self/mem here";
    }
    D88Image image;
    ASSERT_TRUE(image.open("/proc/self/mem"));
    EXPECT_EQ(image.diskCount(), 0);
    EXPECT_EQ(image.readError(), EIO);
    OpenImage good(buildDisk(twoTracks()));
    EXPECT_EQ(good.image.readError(), 0);
}

// A second open reads nothing of the first image's selected disk at the new
// file's offsets: no disk is selected until one is.
TEST(ReaderOpen, SecondOpenForgetsTheSelectedDisk)
{
    TempDir dir;
    const std::string first = dir.file("first.d88");
    const std::string second = dir.file("second.d88");
    Disk other = twoTracks("OTHER");
    for (SectorRecord& rec : other.tracks[0]) {
        rec.data.assign(rec.data.size(), 0x5A);
    }
    writeFile(first, buildImage({twoTracks("A0"), twoTracks("A1")}));
    writeFile(second, buildImage({other, other}));

    D88Image image;
    ASSERT_TRUE(image.open(first.c_str()));
    ASSERT_TRUE(image.selectDisk(1));
    ASSERT_TRUE(image.open(second.c_str()));
    Bytes dest(256, UNTOUCHED);
    EXPECT_EQ(image.readSector(0, 0, 0, 1, 1, dest.data(), 256), 0);
    EXPECT_EQ(image.readSectors(0, 0, 0, 1, 1, dest.data(), 256), 0);
    EXPECT_EQ(image.readTrackIds(0, dest.data(), 64), 0);
    EXPECT_TRUE(sameBytes(Bytes(256, UNTOUCHED), dest));
    EXPECT_EQ(image.currentDisk(), -1);
    EXPECT_STREQ(image.diskName(), "");
}

TEST(ReaderOpen, NeverOpenedReaderIsClosedAndReadsNothing)
{
    D88Image image;
    EXPECT_TRUE(image.open(nullptr));
    EXPECT_EQ(image.diskCount(), 0);
    EXPECT_FALSE(image.selectDisk(0));
    EXPECT_EQ(image.currentDisk(), -1);
    EXPECT_EQ(image.mediaType(), -1);
    EXPECT_STREQ(image.diskName(), "");

    Bytes dest(300, UNTOUCHED);
    EXPECT_EQ(image.readSector(0, 0, 0, 1, 1, dest.data(), 256), 0);
    EXPECT_EQ(image.readSectors(0, 0, 0, 1, 1, dest.data(), 256), 0);
    EXPECT_EQ(image.readTrackIds(0, dest.data(), 64), 0);
    EXPECT_TRUE(sameBytes(Bytes(300, UNTOUCHED), dest));
}

TEST(ReaderOpen, CloseKeepsLastNameAndReadsNothing)
{
    Disk second = twoTracks("SECOND");
    second.media = 0x20;
    OpenImage f(buildImage({twoTracks("FIRST"), second}), 1);
    ASSERT_EQ(f.image.mediaType(), 0x20);

    EXPECT_TRUE(f.image.open(nullptr));
    EXPECT_EQ(f.image.diskCount(), 0);
    EXPECT_EQ(f.image.currentDisk(), -1);
    EXPECT_EQ(f.image.mediaType(), -1);
    EXPECT_STREQ(f.image.diskName(), "SECOND");

    // A closed reader changes nothing on a select, and its track table,
    // still that of disk 1, is not read from.
    EXPECT_FALSE(f.image.selectDisk(0));
    EXPECT_STREQ(f.image.diskName(), "SECOND");
    Bytes dest(300, UNTOUCHED);
    EXPECT_EQ(f.image.readSector(0, 0, 0, 1, 1, dest.data(), 256), 0);
    EXPECT_EQ(f.image.readSectors(0, 0, 0, 1, 1, dest.data(), 256), 0);
    EXPECT_EQ(f.image.readTrackIds(0, dest.data(), 64), 0);
    EXPECT_TRUE(sameBytes(Bytes(300, UNTOUCHED), dest));
}

TEST(ReaderOpen, SecondOpenClosesTheFirstAndRescans)
{
    TempDir dir;
    const std::string first = dir.file("first.d88");
    const std::string second = dir.file("second.d88");
    Disk a2 = named("A2");
    a2.media = 0x10;
    writeFile(first, buildImage({named("A0"), named("A1"), a2}));
    writeFile(second, buildImage({twoTracks("B0")}));

    const int before = openDescriptors();
    {
        D88Image image;
        ASSERT_TRUE(image.open(first.c_str()));
        ASSERT_EQ(image.diskCount(), 3);
        ASSERT_TRUE(image.selectDisk(2));

        ASSERT_TRUE(image.open(second.c_str()));
        EXPECT_EQ(image.diskCount(), 1);
        EXPECT_EQ(image.currentDisk(), -1);
        EXPECT_EQ(image.mediaType(), -1);
        if (before >= 0) {
            EXPECT_EQ(openDescriptors(), before + 1) << "the first stream is still open";
        }
        EXPECT_FALSE(image.selectDisk(1));
        ASSERT_TRUE(image.selectDisk(0));
        EXPECT_STREQ(image.diskName(), "B0");
        Bytes dest(256);
        EXPECT_EQ(image.readSector(0, 0, 0, 1, 1, dest.data(), 256), 256);
        EXPECT_TRUE(sameBytes(sectorData(0, 1), dest));

        // The earlier image is closed before the new path is tried.
        EXPECT_FALSE(image.open(dir.file("missing.d88").c_str()));
        EXPECT_EQ(image.diskCount(), 0);
        EXPECT_FALSE(image.selectDisk(0));
        if (before >= 0) {
            EXPECT_EQ(openDescriptors(), before);
        }

        ASSERT_TRUE(image.open(first.c_str()));
    }
    if (before >= 0) {
        EXPECT_EQ(openDescriptors(), before) << "the destructor left the stream open";
    }
}

// ---------------------------------------------------------------------------
// Selecting a disk

TEST(ReaderSelect, LoadsNameAndMediaOfEachDisk)
{
    struct Case {
        std::string field; // raw name bytes, the 17th goes to header byte 0x10
        uint8_t media;
        std::string name;
    };
    // The 16-byte name comes before shorter ones, so stale bytes would show.
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPQ", 0x00, "ABCDEFGHIJKLMNOP"},
        {std::string("ABCDE\0GHIJKLMNOP", 16), 0x20, "ABCDE"},
        {"SAMPLE", 0xFF, "SAMPLE"},
        {"\x83\x66\x83\x42\x83\x58\x83\x4E", 0x30, "\x83\x66\x83\x42\x83\x58\x83\x4E"},
        {"", 0x40, ""},
    };
    std::vector<Disk> disks;
    for (const Case& c : cases) {
        Disk disk = named(c.field);
        disk.media = c.media;
        disks.push_back(disk);
    }
    OpenImage f(buildImage(disks), -1);
    ASSERT_EQ(f.image.diskCount(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        ASSERT_TRUE(f.image.selectDisk(i));
        EXPECT_EQ(f.image.currentDisk(), i);
        EXPECT_EQ(f.image.mediaType(), c.media);
        EXPECT_EQ(std::string(f.image.diskName()), c.name);
    }
}

TEST(ReaderSelect, LoadsWriteProtectSizeAndTrackTable)
{
    Disk guarded = named("GUARDED", 0xFFFFFFF0u);
    guarded.writeProtect = 0x10;
    guarded.tracks[0] = standardTrack(0);
    guarded.tracks[5] = standardTrack(5);
    OpenImage f(buildDisk(guarded));
    EXPECT_TRUE(f.image.writeProtected());
    EXPECT_EQ(f.image.sizeField(), 0xFFFFFFF0u);
    EXPECT_EQ(f.image.trackOffset(0), static_cast<int32_t>(HEADER_BYTES));
    EXPECT_EQ(f.image.trackOffset(5), static_cast<int32_t>(HEADER_BYTES + TRACK_BYTES));
    for (const int32_t t : {-1, 1, 4, 163, 164}) {
        EXPECT_EQ(f.image.trackOffset(t), 0) << "track " << t;
    }

    Disk open = named("OPEN");
    open.writeProtect = 0x00;
    open.tracks[1] = standardTrack(1);
    const Bytes bytes = buildDisk(open);
    OpenImage g(bytes);
    EXPECT_FALSE(g.image.writeProtected());
    EXPECT_EQ(g.image.sizeField(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(g.image.trackOffset(0), 0);
    EXPECT_EQ(g.image.trackOffset(1), static_cast<int32_t>(HEADER_BYTES));
}

TEST(ReaderSelect, BadIndexLeavesNoDiskSelected)
{
    Disk first = twoTracks("FIRST");
    first.media = 0x20;
    OpenImage f(buildImage({first, twoTracks("SECOND")}), -1);
    for (const int32_t index : {2, -1, MAX_DISKS, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(f.image.selectDisk(0));
        ASSERT_EQ(f.image.currentDisk(), 0);
        EXPECT_FALSE(f.image.selectDisk(index));
        EXPECT_EQ(f.image.currentDisk(), -1);
        EXPECT_EQ(f.image.mediaType(), -1);
        EXPECT_STREQ(f.image.diskName(), "");
        Bytes dest(300, UNTOUCHED);
        EXPECT_EQ(f.image.readSector(0, 0, 0, 1, 1, dest.data(), 256), 0);
        EXPECT_TRUE(sameBytes(Bytes(300, UNTOUCHED), dest));
    }
}

TEST(ReaderSelect, HeaderCutAfterOpenLeavesNoDiskSelected)
{
    Disk second = twoTracks("SECOND");
    second.media = 0x20;
    const Bytes firstBytes = buildDisk(twoTracks("FIRST"));
    OpenImage f(cat({firstBytes, buildDisk(second)}), 1);
    ASSERT_EQ(f.image.diskCount(), 2);

    std::filesystem::resize_file(f.path, firstBytes.size() + 100);
    EXPECT_FALSE(f.image.selectDisk(1));
    EXPECT_EQ(f.image.currentDisk(), -1);
    EXPECT_EQ(f.image.mediaType(), -1);
    EXPECT_STREQ(f.image.diskName(), "");
    Bytes dest(300, UNTOUCHED);
    EXPECT_EQ(f.image.readSector(0, 0, 0, 1, 1, dest.data(), 256), 0);
    EXPECT_TRUE(sameBytes(Bytes(300, UNTOUCHED), dest));

    // Disk 0 is still whole and still readable.
    ASSERT_TRUE(f.image.selectDisk(0));
    EXPECT_STREQ(f.image.diskName(), "FIRST");
    EXPECT_EQ(f.image.readSector(1, 0, 1, 16, 1, dest.data(), 256), 256);
    EXPECT_TRUE(sameBytes(storedThenUntouched(sectorData(1, 16), dest.size()), dest));

    std::filesystem::resize_file(f.path, 0);
    EXPECT_FALSE(f.image.selectDisk(0));
    EXPECT_EQ(f.image.currentDisk(), -1);
    EXPECT_STREQ(f.image.diskName(), "");
    EXPECT_EQ(f.image.diskCount(), 2);
}

TEST(ReaderSectorRange, SurvivesOpenSelectAndClose)
{
    TempDir dir;
    const std::string path = dir.file("image.d88");
    writeFile(path, buildImage({twoTracks()}));

    {
        // The range after construction is R1 to R16.
        D88Image image;
        ASSERT_TRUE(image.open(path.c_str()));
        ASSERT_TRUE(image.selectDisk(0));
        Bytes dest(4096, UNTOUCHED);
        EXPECT_EQ(image.readSectors(0, 0, 0, 9, 1, dest.data(), 4096), 4096);
        EXPECT_TRUE(sameBytes(sectorRun(0, 9, 16), dest));
    }

    // With R1 to R8, nine sectors from R1 end on R1 of track 1.
    const Bytes wanted = cat({sectorRun(0, 1, 8), sectorData(1, 1)});
    D88Image image;
    image.setSectorRange(1, 8);
    for (const char* stage : {"open and select", "close, reopen and select"}) {
        SCOPED_TRACE(stage);
        ASSERT_TRUE(image.open(path.c_str()));
        ASSERT_TRUE(image.selectDisk(0));
        Bytes dest(size_t{9} * 256, UNTOUCHED);
        EXPECT_EQ(image.readSectors(0, 0, 0, 1, 1, dest.data(), 9 * 256), 9 * 256);
        EXPECT_TRUE(sameBytes(wanted, dest));
        EXPECT_TRUE(image.open(nullptr));
    }
}

// ---------------------------------------------------------------------------
// Looking up one sector

namespace {

constexpr size_t SECTOR_DEST = 1100;

struct SectorCase {
    const char* name;
    Bytes (*image)();
    Ask ask;
    Bytes stored; // what dest begins with; the result is its length
};

void PrintTo(const SectorCase& c, std::ostream* os)
{
    *os << c.name;
}

Bytes twoTrackImage()
{
    return buildDisk(twoTracks());
}

Bytes outOfRangeImage()
{
    Disk disk;
    disk.tracks[0] = {record(0, 0, 1, 1, sectorData(0, 1)),
                      record(255, 255, 255, 255, sectorData(0, 2))};
    return buildDisk(disk);
}

Bytes countsRunPastTrackImage()
{
    // Track 0 holds two records that claim five, so the walk goes on into
    // track 1, whose own count of 16 then ends it.
    Disk disk;
    disk.tracks[0] = {record(0, 0, 1, 1, sectorData(0, 1), 5),
                      record(0, 0, 2, 1, sectorData(0, 2), 5)};
    disk.tracks[1] = standardTrack(1);
    return buildDisk(disk);
}

Bytes track163Image()
{
    Disk disk;
    disk.tracks[163] = standardTrack(163);
    return buildDisk(disk);
}

Bytes sizeAtTrackOneImage(uint32_t size)
{
    Disk disk = twoTracks();
    disk.size = size;
    return buildDisk(disk);
}

Bytes negativeEntryImage()
{
    Disk disk = twoTracks();
    disk.trackPos[0] = 0x80000000u;
    disk.trackPos[1] = 0xFFFFFFFFu;
    return buildDisk(disk);
}

const std::vector<SectorCase> SECTOR_CASES = {
    // 288 bytes into the track: past R1's header and data, and R2's header.
    {"SecondRecord", twoTrackImage, Ask().r(2), sectorData(0, 2)},
    {"FirstRecord", twoTrackImage, Ask(), sectorData(0, 1)},
    {"LastRecord", twoTrackImage, Ask().r(16), sectorData(0, 16)},
    {"OtherTrack", twoTrackImage, Ask().track(1).h(1).r(7), sectorData(1, 7)},
    {"IdOfAnotherTrack", twoTrackImage, Ask().h(1).r(7), {}},
    {"CountZeroNeverMatched",
     [] {
         Disk disk;
         disk.tracks[0] = {record(0, 0, 1, 1, sectorData(0, 1), 0)};
         disk.tracks[1] = standardTrack(1);
         return buildDisk(disk);
     },
     Ask(),
     {}},
    {"CountZeroEndsWalk",
     [] {
         Disk disk = twoTracks();
         disk.tracks[0][1].sectorCount = 0;
         return buildDisk(disk);
     },
     Ask().r(3),
     {}},
    // The count of the header in hand decides: R2 says the track has two.
    {"CountInHandEndsWalk",
     [] {
         Disk disk = twoTracks();
         disk.tracks[0][1].sectorCount = 2;
         return buildDisk(disk);
     },
     Ask().r(3),
     {}},
    {"CountsRunPastTrack", countsRunPastTrackImage, Ask().h(1), sectorData(1, 1)},
    {"CountsRunPastTrackToLastOfCount", countsRunPastTrackImage, Ask().h(1).r(14),
     sectorData(1, 14)},
    {"CountsRunPastTrackUntilCountEnds", countsRunPastTrackImage, Ask().h(1).r(15), {}},
    {"SizeCodeMustAgree",
     [] {
         Disk disk;
         disk.tracks[0] = {record(0, 0, 1, 2, sectorData(0, 1)),
                           record(0, 0, 1, 1, sectorData(0, 2))};
         return buildDisk(disk);
     },
     Ask(), sectorData(0, 2)},
    {"CylinderAbove255", outOfRangeImage, Ask().c(256), {}},
    {"HeadAbove255", outOfRangeImage, Ask().h(256), {}},
    {"SectorAbove255", outOfRangeImage, Ask().r(257), {}},
    {"SizeCodeAbove255", outOfRangeImage, Ask().n(257), {}},
    {"CylinderMinus256", outOfRangeImage, Ask().c(-256), {}},
    {"AllMinus1", outOfRangeImage, Ask().c(-1).h(-1).r(-1).n(-1), {}},
    {"All255", outOfRangeImage, Ask().c(255).h(255).r(255).n(255), sectorData(0, 2)},
    {"DuplicateIdFirstWins",
     [] {
         Disk disk;
         disk.tracks[0] = {record(0, 0, 1, 1, sectorData(0, 1)),
                           record(0, 0, 1, 1, sectorData(0, 2))};
         return buildDisk(disk);
     },
     Ask(), sectorData(0, 1)},
    {"MaxLengthCuts", twoTrackImage, Ask().r(2).length(100), head(sectorData(0, 2), 100)},
    {"MaxLengthAboveDataSize", twoTrackImage, Ask().r(2).length(1000), sectorData(0, 2)},
    {"MaxLengthZero", twoTrackImage, Ask().r(2).length(0), {}},
    {"MaxLengthNegative", twoTrackImage, Ask().r(2).length(-5), {}},
    {"DataSizeZero",
     [] {
         Disk disk;
         disk.tracks[0] = {record(0, 0, 1, 1, {}), record(0, 0, 2, 1, sectorData(0, 2))};
         return buildDisk(disk);
     },
     Ask(),
     {}},
    // The data size alone says how far the next header is, not N.
    {"DataSizeNotSizeCode",
     [] {
         Disk disk;
         disk.tracks[0] = {record(0, 0, 1, 3, head(sectorData(0, 1), 100)),
                           record(0, 0, 2, 3, cat({sectorData(0, 2), head(sectorData(0, 3), 44)}))};
         return buildDisk(disk);
     },
     Ask().r(2).n(3).length(1024), cat({sectorData(0, 2), head(sectorData(0, 3), 44)})},
    {"Track163", track163Image, Ask().track(163).c(81).h(1), sectorData(163, 1)},
    {"Track164", track163Image, Ask().track(164).c(82), {}},
    {"TrackMinus1", track163Image, Ask().track(-1), {}},
    {"TrackAbsent", twoTrackImage, Ask().track(2).c(1), {}},
    {"EntryEqualsDiskSize", [] { return sizeAtTrackOneImage(HEADER_BYTES + TRACK_BYTES); },
     Ask().track(1).h(1), sectorData(1, 1)},
    {"EntryAboveDiskSize",
     [] { return sizeAtTrackOneImage(HEADER_BYTES + TRACK_BYTES - 1); },
     Ask().track(1).h(1),
     {}},
    {"EntryPastEndOfFile",
     [] {
         Disk disk = twoTracks();
         disk.trackPos[1] = 0x100000;
         disk.size = 0x200000;
         return buildDisk(disk);
     },
     Ask().track(1).h(1),
     {}},
    {"FileEndsInsideHeader",
     [] { return head(twoTrackImage(), HEADER_BYTES + RECORD_BYTES + 8); },
     Ask().r(2),
     {}},
    // What came from the file is the result, not the size asked for.
    {"FileEndsInsideData",
     [] { return head(twoTrackImage(), HEADER_BYTES + RECORD_BYTES + 16 + 100); }, Ask().r(2),
     head(sectorData(0, 2), 100)},
    {"FileEndsAfterMaxLength",
     [] { return head(twoTrackImage(), HEADER_BYTES + RECORD_BYTES + 16 + 100); },
     Ask().r(2).length(50), head(sectorData(0, 2), 50)},
    // Entries of 2^31 and more read negative and pass the test against the
    // size, but lead before the start of the file.
    {"EntryOf2Pow31", negativeEntryImage, Ask(), {}},
    {"EntryAllOnes", negativeEntryImage, Ask().track(1).h(1), {}},
    // Disk 1's negative entry leads back into disk 0's track 0.
    {"NegativeEntryInsideFile",
     [] {
         Disk back = named("BACK");
         back.tracks[0] = standardTrack(5);
         back.trackPos[0] = 0u - 2 * TRACK_BYTES;
         return buildImage({twoTracks(), back});
     },
     Ask().disk(1), sectorData(0, 1)},
};

class ReaderReadSector : public ::testing::TestWithParam<SectorCase> {};

} // namespace

TEST_P(ReaderReadSector, StoresTheFoundData)
{
    const SectorCase& c = GetParam();
    const Ask& a = c.ask;
    OpenImage f(c.image(), a.disk());
    Bytes dest(SECTOR_DEST, UNTOUCHED);
    EXPECT_EQ(f.image.readSector(a.track(), a.c(), a.h(), a.r(), a.n(), dest.data(), a.length()),
              static_cast<int32_t>(c.stored.size()));
    EXPECT_TRUE(sameBytes(storedThenUntouched(c.stored, dest.size()), dest));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderReadSector, ::testing::ValuesIn(SECTOR_CASES),
                         caseName<SectorCase>);

TEST(ReaderSectorLookup, SectorRangeHasNoEffect)
{
    OpenImage f(twoTrackImage());
    const std::pair<int32_t, int32_t> ranges[] = {{1, 16}, {5, 6}, {16, 1}, {0, 0}, {-1, 300}};
    for (const auto& [first, last] : ranges) {
        SCOPED_TRACE(std::to_string(first) + ".." + std::to_string(last));
        f.image.setSectorRange(first, last);
        for (const int32_t r : {1, 16}) {
            Bytes dest(256, UNTOUCHED);
            EXPECT_EQ(f.image.readSector(1, 0, 1, r, 1, dest.data(), 256), 256);
            EXPECT_TRUE(sameBytes(sectorData(1, r), dest));
        }
    }
}

// ---------------------------------------------------------------------------
// Runs of sectors

namespace {

constexpr size_t RUN_DEST = 26624 + 512;

struct RunCase {
    const char* name;
    Bytes (*image)();
    Ask ask;
    int32_t result; // what readSectors returns
    Bytes stored;   // what dest begins with: the counted bytes and any after them
};

void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.name;
}

Disk runDisk()
{
    Disk disk;
    for (const int t : {0, 1, 2, 3, 4, 5, 6, 7, 62, 63, 64, 73, 74, 162, 163}) {
        disk.tracks[t] = standardTrack(t);
    }
    // H 2 on track 10, whose run goes on at C 6, H 0 on track 11.
    disk.tracks[10] = sectorsOf(10, 5, 2, 1, 16);
    disk.tracks[11] = sectorsOf(11, 6, 0, 1, 16);
    // Size codes other than 1, each with 256 data bytes.
    disk.tracks[30] = sectorsOf(30, 15, 0, 1, 16, 0);
    disk.tracks[31] = sectorsOf(31, 15, 1, 1, 16, 2);
    disk.tracks[32] = sectorsOf(32, 16, 0, 1, 1, 23);
    for (const int n : {24, 31, 64, 255}) {
        disk.tracks[33].push_back(record(16, 1, 1, n, sectorData(33, 1)));
    }
    // Sector numbers R0 to R3.
    disk.tracks[40] = sectorsOf(40, 20, 0, 0, 3);
    disk.tracks[41] = sectorsOf(41, 20, 1, 0, 3);
    return disk;
}

Bytes runImage()
{
    return buildDisk(runDisk());
}

const std::vector<RunCase> RUN_CASES = {
    {"Track62SecondHalf", runImage, Ask().track(62).c(31).r(9).length(4096), 4096,
     sectorRun(62, 9, 16)},
    {"Track63SecondHalf", runImage, Ask().track(63).c(31).h(1).r(9).length(4096), 4096,
     sectorRun(63, 9, 16)},
    {"Track73SecondHalf", runImage, Ask().track(73).c(36).h(1).r(9).length(4096), 4096,
     sectorRun(73, 9, 16)},
    {"SixAndAHalfTracks", runImage, Ask().track(1).h(1).length(26624), 26624, sectorRun(1, 1, 104)},
    // R12's 100 bytes stand after the counted 768 but are not counted.
    {"ShortSectorEndsRun",
     [] {
         Disk disk = runDisk();
         disk.tracks[62][11].data = head(sectorData(62, 12), 100);
         return buildDisk(disk);
     },
     Ask().track(62).c(31).r(9).length(4096), 768,
     cat({sectorRun(62, 9, 3), head(sectorData(62, 12), 100)})},
    {"LastChunkAskedForRemainder", runImage, Ask().track(62).c(31).r(9).length(300), 300,
     cat({sectorData(62, 9), head(sectorData(62, 10), 44)})},
    {"MissingSectorEndsRun",
     [] {
         Disk disk = runDisk();
         disk.tracks[2].erase(disk.tracks[2].begin() + 4);
         return buildDisk(disk);
     },
     Ask().track(2).c(1).length(4096), 1024, sectorRun(2, 1, 4)},
    // A chunk counts only when it came whole from the file.
    {"FileEndsInsideChunk",
     [] {
         const Bytes bytes = runImage();
         return head(bytes, trackOffset(bytes, 163) + recordOffset(3) + 16 + 100);
     },
     Ask().track(163).c(81).h(1).length(1024), 512,
     cat({sectorRun(163, 1, 2), head(sectorData(163, 3), 100)})},
    {"StopsAtTrack164", runImage, Ask().track(163).c(81).h(1).r(9).length(4096), 2048,
     sectorRun(163, 9, 8)},
    {"LengthZero", runImage, Ask().length(0), 0, {}},
    {"LengthNegative", runImage, Ask().length(-256), 0, {}},
    {"LengthMinimum", runImage, Ask().length(INT32_MIN), 0, {}},
    {"StartsAtLastSector", runImage, Ask().track(5).c(2).h(1).r(16).length(512), 512,
     sectorRun(5, 16, 2)},
    {"HeadTwoCountsAsSideOne", runImage, Ask().track(10).c(5).h(2).r(16).length(512), 512,
     cat({sectorData(10, 16), sectorData(11, 1)})},
    {"RangeOneToFour", runImage, Ask().range(1, 4).track(2).c(1).r(3).length(1024), 1024,
     cat({sectorData(2, 3), sectorData(2, 4), sectorData(3, 1), sectorData(3, 2)})},
    {"RangeFromZero", runImage, Ask().range(0, 3).track(40).c(20).r(2).length(1024), 1024,
     cat({sectorData(40, 2), sectorData(40, 3), sectorData(41, 0), sectorData(41, 1)})},
    // After the step to R9 the run never meets R4 again and ends at R17.
    {"FirstAfterLast", runImage, Ask().range(9, 4).track(2).c(1).r(4).length(4096), 2304,
     cat({sectorData(2, 4), sectorRun(3, 9, 8)})},
    {"StartsBeyondLast", runImage, Ask().range(1, 8).track(2).c(1).r(10).length(4096), 1792,
     sectorRun(2, 10, 7)},
    {"SizeCode0Takes128", runImage, Ask().track(30).c(15).n(0), 256,
     cat({head(sectorData(30, 1), 128), head(sectorData(30, 2), 128)})},
    {"SizeCode2ShortOfChunk", runImage, Ask().track(31).c(15).h(1).n(2).length(1024), 0,
     sectorData(31, 1)},
    {"SizeCode23", runImage, Ask().track(32).c(16).n(23), 256, sectorData(32, 1)},
    // The chunk 128 << N would not be a positive 32-bit count.
    {"SizeCode24", runImage, Ask().track(33).c(16).h(1).n(24), 0, {}},
    {"SizeCode31", runImage, Ask().track(33).c(16).h(1).n(31), 0, {}},
    {"SizeCode64", runImage, Ask().track(33).c(16).h(1).n(64), 0, {}},
    {"SizeCodeMinus1", runImage, Ask().track(33).c(16).h(1).n(-1), 0, {}},
};

class ReaderReadSectors : public ::testing::TestWithParam<RunCase> {};

} // namespace

TEST_P(ReaderReadSectors, ReadsTheRun)
{
    const RunCase& c = GetParam();
    const Ask& a = c.ask;
    OpenImage f(c.image());
    f.image.setSectorRange(a.first(), a.last());
    Bytes dest(RUN_DEST, UNTOUCHED);
    EXPECT_EQ(f.image.readSectors(a.track(), a.c(), a.h(), a.r(), a.n(), dest.data(), a.length()),
              c.result);
    EXPECT_TRUE(sameBytes(storedThenUntouched(c.stored, dest.size()), dest));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderReadSectors, ::testing::ValuesIn(RUN_CASES),
                         caseName<RunCase>);

// ---------------------------------------------------------------------------
// Listing the IDs of a track

namespace {

constexpr size_t IDS_DEST = 300;

struct IdsCase {
    const char* name;
    Bytes (*image)();
    int32_t track, capacity;
    Bytes stored; // the ID entries; the result is their length
};

void PrintTo(const IdsCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<SectorRecord> variedSizes()
{
    return {record(5, 1, 1, 3, {}), record(5, 1, 2, 0, head(sectorData(11, 2), 100)),
            record(5, 1, 3, 2, Bytes(1000, 0x11))};
}

Bytes idsImage()
{
    Disk disk;
    disk.tracks[7] = standardTrack(7);
    disk.tracks[8] = standardTrack(8);
    // A lone header with sector count 0, followed in the file by track 10.
    disk.tracks[9] = {record(9, 9, 9, 9, sectorData(9, 1), 0)};
    disk.tracks[10] = standardTrack(10);
    disk.tracks[11] = variedSizes();
    disk.tracks[12] = standardTrack(12);
    return buildDisk(disk);
}

const Bytes TRACK7_IDS = idsOf(standardTrack(7), 16);
const Bytes COUNT_ZERO_ID = {9, 9, 9, 9};

const std::vector<IdsCase> IDS_CASES = {
    {"Capacity64", idsImage, 7, 64, TRACK7_IDS},
    {"Capacity100EndsAtCount", idsImage, 7, 100, TRACK7_IDS},
    {"Capacity40", idsImage, 7, 40, head(TRACK7_IDS, 40)},
    {"Capacity42", idsImage, 7, 42, head(TRACK7_IDS, 40)},
    {"Capacity4", idsImage, 7, 4, head(TRACK7_IDS, 4)},
    {"Capacity3", idsImage, 7, 3, {}},
    {"Capacity0", idsImage, 7, 0, {}},
    {"CapacityNegative", idsImage, 7, -4, {}},
    {"CapacityMinimum", idsImage, 7, INT32_MIN, {}},
    // Listed, then track 10 follows until its count stops the walk at
    // record position 15, its R15.
    {"CountZeroListedAndWalkGoesOn", idsImage, 9, 256,
     cat({COUNT_ZERO_ID, idsOf(standardTrack(10), 15)})},
    {"CountZeroUntilCapacity", idsImage, 9, 20, cat({COUNT_ZERO_ID, idsOf(standardTrack(10), 4)})},
    {"DataSizesSteppedOver", idsImage, 11, 64, idsOf(variedSizes(), 3)},
    {"TrackMinus1", idsImage, -1, 64, {}},
    {"Track164", idsImage, 164, 64, {}},
    {"TrackAbsent", idsImage, 13, 64, {}},
    {"EntryEqualsDiskSize", [] { return sizeAtTrackOneImage(HEADER_BYTES + TRACK_BYTES); }, 1, 64,
     idsOf(standardTrack(1), 16)},
    {"EntryAboveDiskSize",
     [] { return sizeAtTrackOneImage(HEADER_BYTES + TRACK_BYTES - 1); },
     1,
     64,
     {}},
    {"EntryOf2Pow31", negativeEntryImage, 0, 64, {}},
    {"EntryAllOnes", negativeEntryImage, 1, 64, {}},
    {"FileEndsInsideFirstHeader",
     [] { return head(twoTrackImage(), HEADER_BYTES + 8); },
     0,
     64,
     {}},
    {"FileEndsInsideFourthHeader",
     [] { return head(twoTrackImage(), HEADER_BYTES + 3 * RECORD_BYTES + 8); }, 0, 64,
     idsOf(standardTrack(0), 3)},
};

class ReaderReadTrackIds : public ::testing::TestWithParam<IdsCase> {};

} // namespace

TEST_P(ReaderReadTrackIds, ListsTheIds)
{
    const IdsCase& c = GetParam();
    OpenImage f(c.image());
    Bytes out(IDS_DEST, UNTOUCHED);
    EXPECT_EQ(f.image.readTrackIds(c.track, out.data(), c.capacity),
              static_cast<int32_t>(c.stored.size()));
    EXPECT_TRUE(sameBytes(storedThenUntouched(c.stored, out.size()), out));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderReadTrackIds, ::testing::ValuesIn(IDS_CASES),
                         caseName<IdsCase>);

// ---------------------------------------------------------------------------
// Where a run stops: the next sector of a run, and what stands at a sector

std::vector<int32_t> fieldsOf(const SectorAddress& at)
{
    return {at.track, at.c, at.h, at.r, at.n};
}

TEST(ReaderNextInRun, StepsAsReadSectorsSteps)
{
    struct Case {
        int32_t first, last;
        SectorAddress from, to;
    };
    const Case cases[] = {
        {1, 16, {62, 31, 0, 9, 1}, {62, 31, 0, 10, 1}},
        {1, 16, {62, 31, 0, 16, 1}, {63, 31, 1, 1, 1}},
        {1, 16, {63, 31, 1, 16, 1}, {64, 32, 0, 1, 1}},
        {1, 16, {5, 2, 2, 16, 3}, {6, 3, 0, 1, 3}},
        {1, 16, {7, 3, 1, 17, 1}, {7, 3, 1, 18, 1}},
        {3, 5, {0, 0, 0, 5, 1}, {1, 0, 1, 3, 1}},
    };
    auto image = std::make_unique<D88Image>();
    for (const Case& c : cases) {
        image->setSectorRange(c.first, c.last);
        EXPECT_EQ(fieldsOf(image->nextInRun(c.from)), fieldsOf(c.to))
            << "from R" << c.from.r << " of track " << c.from.track;
    }
}

TEST(ReaderFindSector, TellsWhatStandsAtTheSector)
{
    Disk disk;
    disk.tracks[7] = standardTrack(7);
    disk.tracks[11] = variedSizes();
    OpenImage f(buildDisk(disk));
    struct Case {
        const char* name;
        SectorAddress at;
        bool trackThere;
        bool found;
        int32_t dataSize;
        Bytes otherId; // of a sector of the same R under another ID
    };
    const Case cases[] = {
        {"Found", {7, 3, 1, 5, 1}, true, true, 256, {}},
        {"FoundShort", {11, 5, 1, 2, 0}, true, true, 100, {}},
        {"FoundEmpty", {11, 5, 1, 1, 3}, true, true, 0, {}},
        {"OtherN", {11, 5, 1, 2, 1}, true, false, 0, {5, 1, 2, 0}},
        {"OtherC", {7, 4, 1, 5, 1}, true, false, 0, {3, 1, 5, 1}},
        {"NoSuchR", {7, 3, 1, 17, 1}, true, false, 0, {}},
        {"RNotAByte", {7, 3, 1, 256 + 5, 1}, true, false, 0, {}},
        {"TrackAbsent", {8, 4, 0, 1, 1}, false, false, 0, {}},
        {"Track164", {164, 82, 0, 1, 1}, false, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SectorFind find = f.image.findSector(c.at);
        EXPECT_EQ(find.trackThere, c.trackThere);
        EXPECT_EQ(find.found, c.found);
        EXPECT_EQ(find.dataSize, c.dataSize);
        EXPECT_EQ(find.renumbered, !c.otherId.empty());
        if (find.renumbered) {
            EXPECT_EQ(Bytes(std::begin(find.otherId), std::end(find.otherId)), c.otherId);
        }
    }
    // A lookup after it reads the sector as before.
    Bytes data(256);
    EXPECT_EQ(f.image.readSector(7, 3, 1, 5, 1, data.data(), 256), 256);
    EXPECT_EQ(data, sectorData(7, 5));
}

// ---------------------------------------------------------------------------
// Walks of a track's records

// No track holds more than 65,535 records: a walk whose counts never end it
// (2, then 1, 1, ...) stops after 65,536, wherever it has got to.
TEST(ReaderWalk, EndsAfterTheMostRecordsATrackCanHold)
{
    constexpr int RECORDS = 70000;
    Disk disk;
    std::vector<SectorRecord>& records = disk.tracks[0];
    records.assign(RECORDS, record(9, 9, 9, 9, {}, 1));
    records[0].sectorCount = 2;
    records[MAX_WALK_RECORDS - 1] = record(0, 0, 1, 1, sectorData(0, 1), 1);
    records[MAX_WALK_RECORDS] = record(0, 0, 2, 1, sectorData(0, 2), 1);
    OpenImage f(buildDisk(disk));

    Bytes dest(256, UNTOUCHED);
    EXPECT_EQ(f.image.readSector(0, 0, 0, 1, 1, dest.data(), 256), 256) << "the last walked";
    EXPECT_TRUE(sameBytes(sectorData(0, 1), dest));
    Bytes none(256, UNTOUCHED);
    EXPECT_EQ(f.image.readSector(0, 0, 0, 2, 1, none.data(), 256), 0) << "one past the end";
    EXPECT_TRUE(sameBytes(Bytes(256, UNTOUCHED), none));

    Bytes ids(size_t{4} * RECORDS, UNTOUCHED);
    EXPECT_EQ(f.image.readTrackIds(0, ids.data(), 4 * RECORDS), 4 * MAX_WALK_RECORDS);
    const std::ptrdiff_t lastIds = std::ptrdiff_t{4} * (MAX_WALK_RECORDS - 1);
    EXPECT_TRUE(sameBytes({0, 0, 1, 1, UNTOUCHED},
                          Bytes(ids.begin() + lastIds, ids.begin() + lastIds + 5)));
}

// Lookups in any order, on tracks that share records, give what a walk from
// the track's start gives each time: a walk kept from an earlier lookup is
// gone on with, never taken for more than it saw.
TEST(ReaderWalk, LookupsInAnyOrderFindWhatAWalkFinds)
{
    Disk disk;
    disk.tracks[0] = standardTrack(0);
    disk.tracks[0][4].sectorCount = 0; // R5 ends every walk of track 0
    disk.tracks[2] = standardTrack(2);
    const Bytes built = buildDisk(disk);
    // Track 1 starts at R3 of track 2, inside it; track 3 where track 2 does.
    // Track 2's entry of the track table, at 0x20 + 4 * 2.
    const uint32_t track2Pos = getLE32(&built[0x28]);
    disk.trackPos[1] = track2Pos + 2 * RECORD_BYTES;
    disk.trackPos[3] = track2Pos;
    OpenImage f(buildDisk(disk));

    struct Lookup {
        int32_t track;
        int32_t c, h, r;
        Bytes wanted;
    };
    const Lookup lookups[] = {
        {2, 1, 0, 5, sectorData(2, 5)},
        {2, 1, 0, 16, sectorData(2, 16)},
        {1, 1, 0, 2, {}},
        {1, 1, 0, 3, sectorData(2, 3)},
        {2, 1, 0, 3, sectorData(2, 3)},
        {3, 1, 0, 1, sectorData(2, 1)},
        {3, 1, 0, 17, {}},
        {2, 1, 0, 9, sectorData(2, 9)},
        {0, 0, 0, 4, sectorData(0, 4)},
        {0, 0, 0, 5, {}},
        {0, 0, 0, 6, {}},
        {0, 0, 0, 1, sectorData(0, 1)},
        {1, 1, 0, 16, sectorData(2, 16)},
        {2, 1, 0, 1, sectorData(2, 1)},
    };
    for (const Lookup& l : lookups) {
        SCOPED_TRACE("track " + std::to_string(l.track) + " R" + std::to_string(l.r));
        Bytes dest(300, UNTOUCHED);
        EXPECT_EQ(f.image.readSector(l.track, l.c, l.h, l.r, 1, dest.data(), 300),
                  static_cast<int32_t>(l.wanted.size()));
        EXPECT_TRUE(sameBytes(storedThenUntouched(l.wanted, dest.size()), dest));
    }
}

// What a walk found is kept no longer than the buffer: selecting a disk reads
// its tracks afresh, and sees a track that changed in the file meanwhile.
TEST(ReaderWalk, SelectingADiskWalksItsTracksAfresh)
{
    Disk before = twoTracks();
    Disk after = twoTracks();
    std::swap(after.tracks[0][2], after.tracks[0][9]); // R3 and R10 trade places
    OpenImage f(buildDisk(before));

    Bytes dest(256, UNTOUCHED);
    ASSERT_EQ(f.image.readSector(0, 0, 0, 16, 1, dest.data(), 256), 256);
    writeFile(f.path, buildDisk(after));
    ASSERT_TRUE(f.image.selectDisk(0));
    for (const int r : {3, 10}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(f.image.readSector(0, 0, 0, r, 1, dest.data(), 256), 256);
        EXPECT_TRUE(sameBytes(sectorData(0, r), dest));
    }
    Bytes ids(64, UNTOUCHED);
    ASSERT_EQ(f.image.readTrackIds(0, ids.data(), 64), 64);
    EXPECT_EQ(ids[4 * 2 + 2], 10);
}
