// The page's channel of the record (web/record_channel.cpp), built here
// natively: each note reaches the page whole, however large the record.
#include "record.h"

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

} // namespace

// What the worker would be handed.
// NOLINTNEXTLINE(readability-identifier-naming): the C name the channel calls
extern "C" void d88cut_tell_fact(const char* json, int length)
{
    told.emplace_back(json, static_cast<size_t>(length));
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

} // namespace
