// The reader's buffered image stream: every read must give exactly the bytes
// of the file at its position, however it falls against the buffer, and go
// to the file only when the buffer cannot serve it.
#include "image_stream.h"
#include "pipe_files.h"
#include "test_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

using namespace d88test;

namespace {

constexpr int64_t B = static_cast<int64_t>(ImageStream::BUFFER_SIZE);

// The page maps no file: there a far read goes to the file as any other does.
#ifdef __EMSCRIPTEN__
constexpr bool FILES_ARE_MAPPED = false;
#else
constexpr bool FILES_ARE_MAPPED = true;
#endif

// Windows refuses to cut a file short while a view of it is mapped.
#ifdef _WIN32
constexpr bool MAPPED_FILES_SHRINK = false;
#else
constexpr bool MAPPED_FILES_SHRINK = true;
#endif

// Cuts the file at path to size; false where the system refused.
bool cutShort(const std::string& path, uintmax_t size)
{
    std::error_code error;
    std::filesystem::resize_file(path, size, error);
    return !error;
}

// Bytes that differ from their neighbours, so a read from the wrong place shows.
Bytes pattern(size_t size)
{
    Bytes bytes(size);
    for (size_t k = 0; k < size; ++k) {
        bytes[k] = static_cast<uint8_t>((k * 7 + k / 251) & 0xFF);
    }
    return bytes;
}

struct Op {
    enum Kind { Seek, Skip, Read, ReadAlone, ReadFar } kind;
    int64_t value;
};

struct StreamCase {
    std::string name;
    int64_t fileSize;
    std::vector<Op> ops;
    // Positioned reads of the file.
    uint64_t fileReads;
};

// A failing case names itself and its reads, not a dump of its bytes.
void PrintTo(const StreamCase& c, std::ostream* os)
{
    static const char* const kinds[] = {"seek", "skip", "read", "read alone", "read far"};
    *os << c.name << " (file of " << c.fileSize << " bytes:";
    for (const Op& op : c.ops) {
        *os << " " << kinds[op.kind] << " " << op.value << ";";
    }
    *os << " " << c.fileReads << " file reads)";
}

const std::vector<StreamCase> STREAM_CASES = {
    // A track walk: headers read, data skipped, then back to the start.
    {"WalkedTwiceFromOneFill",
     4 * B,
     {{Op::Seek, 688},
      {Op::Read, 16},
      {Op::Skip, 256},
      {Op::Read, 16},
      {Op::Skip, 256},
      {Op::Seek, 688},
      {Op::Read, 16},
      {Op::Skip, 256},
      {Op::Read, 16}},
     1},
    {"HeaderAcrossTheEdge",
     2 * B,
     {{Op::Seek, 0}, {Op::Read, 16}, {Op::Seek, B - 8}, {Op::Read, 16}, {Op::Read, 16}},
     2},
    {"DataAcrossTheEdge",
     2 * B,
     {{Op::Seek, 0}, {Op::Read, 16}, {Op::Seek, B - 100}, {Op::Read, 256}},
     2},
    // The fill starts where the read asked, not at an aligned block, so it
    // reaches past the block's end, and going back within it is free.
    {"FillStartsAtTheAskedPosition",
     3 * B,
     {{Op::Seek, B + 5},
      {Op::Read, 16},
      {Op::Seek, 2 * B + 2},
      {Op::Read, 3},
      {Op::Seek, B + 5},
      {Op::Read, 16}},
     1},
    // A count short of what was asked is asked on: the end of the file is
    // where a read gives nothing.
    {"ReadEndsAtTheFileEnd", 1000, {{Op::Seek, 984}, {Op::Read, 16}, {Op::Read, 1}}, 3},
    {"ReadCutByTheFileEnd", 1000, {{Op::Seek, 990}, {Op::Read, 16}}, 2},
    {"SeekPastTheEndThenRead", 1000, {{Op::Seek, 5000}, {Op::Read, 16}, {Op::Read, 16}}, 2},
    {"SkipPastTheEndThenRead", 1000, {{Op::Seek, 900}, {Op::Skip, 200}, {Op::Read, 16}}, 1},
    {"ReadBeyondAShortFill",
     B + 100,
     {{Op::Seek, B}, {Op::Read, 50}, {Op::Seek, B + 80}, {Op::Read, 50}},
     4},
    // A read that misses the buffer on its own goes straight to the file and
    // leaves the buffer as it was; one that the buffer holds costs nothing.
    {"ReadAloneLeavesTheBuffer",
     3 * B,
     {{Op::Seek, 10},
      {Op::Read, 16},
      {Op::Seek, 2 * B},
      {Op::ReadAlone, 16},
      {Op::Seek, 20},
      {Op::ReadAlone, 16},
      {Op::Seek, 30},
      {Op::Read, 16}},
     2},
    // The largest read the reader makes: a sector's whole data.
    {"LargestReadFromOneFill", 2 * B, {{Op::Seek, 7}, {Op::Read, 0xFFFF}}, 1},
    {"EmptyFile", 0, {{Op::Seek, 0}, {Op::Read, 16}}, 1},
    // A far read maps the file; from then on no miss that the map holds
    // goes to the file, of whatever kind, and one past its end reads on.
    {"FarReadsComeFromTheMap",
     4 * B,
     {{Op::Seek, 10},
      {Op::ReadFar, 16},
      {Op::Seek, 3 * B + 1},
      {Op::ReadFar, 16},
      {Op::Seek, B + 3},
      {Op::Read, 0xFFFF},
      {Op::Seek, 2 * B},
      {Op::ReadAlone, 16},
      {Op::Seek, 4 * B - 8},
      {Op::ReadFar, 16}},
     FILES_ARE_MAPPED ? 2u : 6u},
    {"FarReadOfAnEmptyFile", 0, {{Op::Seek, 0}, {Op::ReadFar, 16}}, 1},
};

class Stream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(Stream, ReadsWhatTheFileHoldsAtThePosition)
{
    const StreamCase& c = GetParam();
    TempDir dir;
    const Bytes file = pattern(static_cast<size_t>(c.fileSize));
    writeFile(dir.file("f"), file);

    ImageStream stream;
    ASSERT_TRUE(stream.open(dir.file("f").c_str()));
    int64_t position = 0;
    for (size_t k = 0; k < c.ops.size(); ++k) {
        SCOPED_TRACE("op " + std::to_string(k));
        const Op& op = c.ops[k];
        if (op.kind == Op::Seek) {
            ASSERT_TRUE(stream.seek(op.value));
            position = op.value;
        } else if (op.kind == Op::Skip) {
            stream.skip(static_cast<int32_t>(op.value));
            position += op.value;
        } else {
            const int64_t end = position + op.value < c.fileSize ? position + op.value : c.fileSize;
            const auto from = static_cast<std::ptrdiff_t>(position < end ? position : end);
            const Bytes wanted(file.begin() + from,
                               file.begin() + static_cast<std::ptrdiff_t>(end));
            Bytes got(static_cast<size_t>(op.value), 0xA5);
            got.resize(op.kind == Op::Read        ? stream.read(got.data(), got.size())
                       : op.kind == Op::ReadAlone ? stream.readAlone(got.data(), got.size())
                                                  : stream.readFar(got.data(), got.size()));
            EXPECT_TRUE(sameBytes(wanted, got));
            position += static_cast<int64_t>(got.size());
        }
    }
    EXPECT_EQ(stream.fileReads(), c.fileReads);
}

std::string streamCaseName(const ::testing::TestParamInfo<StreamCase>& param)
{
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Stream, ::testing::ValuesIn(STREAM_CASES), streamCaseName);

TEST(StreamChanges, DropReadsAShrunkFileAfresh)
{
    TempDir dir;
    const Bytes file = pattern(2 * ImageStream::BUFFER_SIZE);
    writeFile(dir.file("f"), file);
    ImageStream stream;
    ASSERT_TRUE(stream.open(dir.file("f").c_str()));
    uint8_t got[16];
    ASSERT_TRUE(stream.seek(0));
    ASSERT_EQ(stream.read(got, 16), 16u);

    std::filesystem::resize_file(dir.file("f"), 100);
    // Until dropped, the buffer stands in for the file as a stdio buffer would.
    ASSERT_TRUE(stream.seek(200));
    EXPECT_EQ(stream.read(got, 16), 16u);
    stream.drop();
    ASSERT_TRUE(stream.seek(200));
    EXPECT_EQ(stream.read(got, 16), 0u);
    ASSERT_TRUE(stream.seek(90));
    EXPECT_EQ(stream.read(got, 16), 10u);
    EXPECT_TRUE(sameBytes(Bytes(file.begin() + 90, file.begin() + 100), Bytes(got, got + 10)));
}

// A file cut short after it was mapped: the pages past its new end are
// gone from the map, and a far read there gives what a read of the file
// gives, not a crash; the map is given up, and the file read from then on.
TEST(StreamChanges, FarReadOfAPageCutAfterTheMapReadsTheFile)
{
    TempDir dir;
    const Bytes file = pattern(4 * ImageStream::BUFFER_SIZE);
    writeFile(dir.file("f"), file);
    ImageStream stream;
    ASSERT_TRUE(stream.open(dir.file("f").c_str()));
    uint8_t got[16];
    ASSERT_TRUE(stream.seek(0));
    ASSERT_EQ(stream.readFar(got, 16), 16u);
    const uint64_t reads = stream.fileReads();

    if (!MAPPED_FILES_SHRINK) {
        // Nothing is cut, and the map still serves every far read.
        ASSERT_FALSE(cutShort(dir.file("f"), 100));
        ASSERT_TRUE(stream.seek(2 * B));
        EXPECT_EQ(stream.readFar(got, 16), 16u);
        EXPECT_TRUE(sameBytes(Bytes(file.begin() + 2 * B, file.begin() + 2 * B + 16),
                              Bytes(got, got + 16)));
        EXPECT_EQ(stream.fileReads(), reads);
        return;
    }
    // qemu-user ends a 32-bit guest that touches a page cut off a mapped
    // file instead of raising the bus error in it, so there is nothing to see.
    if (sizeof(void*) == 4 && std::getenv("QEMU_LD_PREFIX") != nullptr) {
        GTEST_SKIP() << "qemu-user gives a 32-bit guest no bus error for a cut page";
    }
    ASSERT_TRUE(cutShort(dir.file("f"), 100));
    ASSERT_TRUE(stream.seek(2 * B));
    EXPECT_EQ(stream.readFar(got, 16), 0u);
    EXPECT_EQ(stream.fileReads(), reads + 1);
    ASSERT_TRUE(stream.seek(90));
    EXPECT_EQ(stream.readFar(got, 16), 10u);
    EXPECT_TRUE(sameBytes(Bytes(file.begin() + 90, file.begin() + 100), Bytes(got, got + 10)));
    EXPECT_EQ(stream.error(), 0);
}

// Dropped, the map is fitted to the file as it is now: the bytes past a new
// end within the map's last page are no longer served, as a read gives none.
TEST(StreamChanges, DropFitsTheMapToAShrunkFile)
{
    TempDir dir;
    const Bytes file = pattern(4 * ImageStream::BUFFER_SIZE);
    writeFile(dir.file("f"), file);
    ImageStream stream;
    ASSERT_TRUE(stream.open(dir.file("f").c_str()));
    uint8_t got[16];
    ASSERT_TRUE(stream.seek(3 * B));
    ASSERT_EQ(stream.readFar(got, 16), 16u);

    if (!MAPPED_FILES_SHRINK) {
        ASSERT_FALSE(cutShort(dir.file("f"), 100));
        return;
    }
    ASSERT_TRUE(cutShort(dir.file("f"), 100));
    stream.drop();
    ASSERT_TRUE(stream.seek(90));
    EXPECT_EQ(stream.readFar(got, 16), 10u);
    EXPECT_TRUE(sameBytes(Bytes(file.begin() + 90, file.begin() + 100), Bytes(got, got + 10)));
    ASSERT_TRUE(stream.seek(20));
    const uint64_t reads = stream.fileReads();
    EXPECT_EQ(stream.readFar(got, 16), 16u);
    EXPECT_TRUE(sameBytes(Bytes(file.begin() + 20, file.begin() + 36), Bytes(got, got + 16)));
    if (FILES_ARE_MAPPED) {
        EXPECT_EQ(stream.fileReads(), reads) << "the rest is still served from the map";
    }
}

TEST(StreamChanges, FileThatGrowsAfterItsEndWasReachedIsReadOn)
{
    // A C stream stays at end of file after a short read until it is sought
    // again; the stream must not carry that into later reads.
    TempDir dir;
    const Bytes file = pattern(300);
    writeFile(dir.file("f"), Bytes(file.begin(), file.begin() + 100));
    ImageStream stream;
    ASSERT_TRUE(stream.open(dir.file("f").c_str()));
    uint8_t got[16];
    ASSERT_TRUE(stream.seek(90));
    ASSERT_EQ(stream.read(got, 16), 10u); // the fill stops at byte 100

    writeFile(dir.file("f"), file);
    stream.drop();
    ASSERT_TRUE(stream.seek(100));
    ASSERT_EQ(stream.read(got, 16), 16u);
    EXPECT_TRUE(sameBytes(Bytes(file.begin() + 100, file.begin() + 116), Bytes(got, got + 16)));
}

TEST(StreamOpen, RefusesWhatCannotBeReadAsAFile)
{
    TempDir dir;
    ImageStream stream;
    EXPECT_FALSE(stream.open(dir.file("missing").c_str()));
    EXPECT_FALSE(stream.isOpen());
    uint8_t got[16];
    ASSERT_TRUE(stream.seek(0));
    EXPECT_EQ(stream.read(got, 16), 0u);
    EXPECT_FALSE(stream.seek(-1));

    // Nothing can be read at a position of a directory or a FIFO; a FIFO
    // without a writer is refused at once, not waited on.
    EXPECT_FALSE(stream.open(dir.path().c_str()));
    if (makeFifo(dir.file("fifo"))) {
        EXPECT_FALSE(stream.open(dir.file("fifo").c_str()));
    }
    EXPECT_FALSE(stream.isOpen());

    // A device is read like a file: /dev/zero holds zeros at every position.
    ASSERT_TRUE(stream.open("/dev/zero"));
    ASSERT_TRUE(stream.seek(int64_t{1} << 40));
    EXPECT_EQ(stream.read(got, 16), 16u);
    EXPECT_TRUE(sameBytes(Bytes(16, 0), Bytes(got, got + 16)));
    EXPECT_EQ(stream.error(), 0);
}

} // namespace
