// The page's channel of the record (web/record_channel.cpp), built here
// natively: each note reaches the page whole, however large the record.
#include "d88image.h"
#include "image_builder.h"
#include "record.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The C names the page's glue calls and is called by.
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" void d88cut_observe();

namespace {

std::vector<std::string> told;
std::vector<std::vector<uint8_t>> toldBytes;

} // namespace

// What the worker would be handed.
// NOLINTNEXTLINE(readability-identifier-naming): the C name the channel calls
extern "C" void d88cut_tell_fact(const char* json, int length, const uint8_t* bytes,
                                 int bytesLength)
{
    told.emplace_back(json, static_cast<size_t>(length));
    toldBytes.emplace_back(bytes, bytes + bytesLength);
}

namespace {

size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The largest record a run makes: every disk seen, each recognised with a
// full name of bytes that take four characters each, and every file failed
// with a reason in each language (some 10 KB with two languages, and more
// with each one added).
TEST(RecordChannel, TheLargestRecordReachesThePageWhole)
{
    ImageRecord record;
    startRecord(record);
    record.opened = true;
    record.readError = EIO;
    record.diskCount = MAX_DISKS;
    record.disksSeen = MAX_DISKS;
    for (DiskFact& disk : record.disks) {
        disk.selected = disk.readable = disk.recognised = true;
        disk.letter = 0xff;
        std::memset(disk.name, 0xff, sizeof disk.name - 1);
    }
    for (FileFact& file : record.files) {
        file.state = FileState::NotWritten;
        file.bytesWritten = INT32_MAX;
        file.error = EACCES;
    }
    d88cut_observe();
    told.clear();
    noteFact(record, Fact::Finished, Stream::None);
    observeFacts(nullptr);
    ASSERT_EQ(told.size(), 1U);
    const std::string& json = told[0];
    EXPECT_EQ(json.rfind(R"({"fact":"finished","line":"","record":{"opened":true,)", 0), 0U);
    std::string name = "\"name\":[255";
    for (size_t i = 1; i + 1 < sizeof record.disks[0].name; ++i) {
        name += ",255";
    }
    EXPECT_EQ(countOf(json, name + "],\"media\":"), static_cast<size_t>(MAX_DISKS));
    EXPECT_EQ(countOf(json, "\"state\":\"notWritten\",\"written\":2147483647"),
              static_cast<size_t>(CUT_FILE_COUNT));
    const std::string end = R"(],"cause":"noDiskA"}})";
    ASSERT_GT(json.size(), end.size());
    EXPECT_EQ(json.substr(json.size() - end.size()), end);
}

// A disk's note lists how many IDs each track has, null for a track the
// table lacks, and goes with the IDs themselves as bytes, track after track:
// at most 32 of a track, which then counts among those that hold more.
TEST(RecordChannel, ADisksTracksGoWithTheirIdsAsBytes)
{
    const auto record = [](uint8_t c, uint8_t h, uint8_t r, uint8_t n) {
        d88test::SectorRecord made;
        made.c = c;
        made.h = h;
        made.r = r;
        made.n = n;
        return made;
    };
    d88test::Disk disk;
    disk.tracks[0] = {record(0, 0, 7, 1), record(0xFE, 0x01, 0xA5, 0x03)};
    for (uint8_t k = 0; k < 40; ++k) {
        disk.tracks[2].push_back(record(1, 0, k, 2));
    }
    disk.tracks[3] = {record(9, 9, 9, 9)};
    const d88test::TempDir dir;
    d88test::writeFile(dir.file("image.d88"), d88test::buildImage({disk}));
    D88Image image;
    ASSERT_TRUE(image.open(dir.file("image.d88").c_str()));
    ASSERT_TRUE(image.selectDisk(0));
    ImageRecord facts;
    startRecord(facts);
    facts.disksSeen = 1;
    d88cut_observe();
    told.clear();
    toldBytes.clear();
    noteDiskDone(facts, 0, image);
    observeFacts(nullptr);
    observeDisksDone(nullptr);
    ASSERT_EQ(told.size(), 1U);
    std::string tracks = R"("tracks":[2,null,32,1)";
    for (int t = 4; t < MAX_TRACKS; ++t) {
        tracks += ",null";
    }
    EXPECT_NE(told[0].find(tracks + R"(],"more":[2]})"), std::string::npos) << told[0];
    std::vector<uint8_t> ids = {0, 0, 7, 1, 0xFE, 0x01, 0xA5, 0x03};
    for (uint8_t k = 0; k < 32; ++k) {
        ids.insert(ids.end(), {1, 0, k, 2});
    }
    ids.insert(ids.end(), {9, 9, 9, 9});
    EXPECT_EQ(toldBytes[0], ids);
}

} // namespace
