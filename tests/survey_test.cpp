// Why nothing was cut: the survey that the drop window and the page share.
#include "image_builder.h"
#include "image_survey.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace d88test;

namespace {

// One row of the table below. Rows are filled by position, so moving a field here changes what the
// numbers in them mean. missing wins over bytes, and bytes over disks.
struct SurveyCase {
    const char* name;
    std::vector<Disk> disks; // the image, when bytes is empty
    Bytes bytes;             // raw bytes instead of disks
    bool missing;            // no file at all
    NothingCutCause cause;
    int32_t disksFound;
    int32_t readable;
    int32_t recognised;
    // Only the capital letter counts: productDisk('a') is recognised but leaves this at 0, which
    // gives NoDiskA.
    int32_t letteredA;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// SurveyCase; a failing row is then shown by its name.
void PrintTo(const SurveyCase& c, std::ostream* os)
{
    *os << c.name;
}

Disk withoutSignature()
{
    Disk disk = productDisk('A');
    // Only this entry's data becomes 256 spaces; the survey still counts the disk as readable, but
    // no longer as recognised.
    disk.tracks[0][1].data = Bytes(256, 0x20);
    return disk;
}

// With no tracks added, the disk is found but not readable. The media byte then decides the cause:
// 0x00 gives NoSetDisk, 0x7F gives NotD88.
Disk unformatted(uint8_t media)
{
    Disk disk;
    disk.media = media;
    return disk;
}

Bytes junk(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        // The cast keeps the low eight bits: index 7 gives 270, stored as 14. The bytes are the
        // same on every run, so the expected counts hold.
        bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    return bytes;
}

class SurveyTest : public testing::TestWithParam<SurveyCase> {};

TEST_P(SurveyTest, TellsWhyNothingWasCut)
{
    const SurveyCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("image.d88");
    if (!c.missing) {
        writeFile(path, c.bytes.empty() ? buildImage(c.disks) : c.bytes);
    }
    auto image = std::make_unique<D88Image>(); // its tables are too large for the stack
    const ImageSurvey survey = surveyImage(*image, path.c_str());
    EXPECT_EQ(survey.opened, !c.missing);
    EXPECT_EQ(survey.disks, c.disksFound);
    EXPECT_EQ(survey.readable, c.readable);
    EXPECT_EQ(survey.recognised, c.recognised);
    EXPECT_EQ(survey.letteredA, c.letteredA);
    EXPECT_EQ(nothingCutCause(survey), c.cause);
    EXPECT_EQ(image->diskCount(), 0) << "the reader is left closed";
}

// After the cause, the numbers are disksFound, readable, recognised and letteredA. The lambda
// turns each row's name into part of the test's name, so names must be unique and hold no spaces
// or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Causes, SurveyTest,
    testing::Values(
        SurveyCase{"Missing", {}, {}, true, NothingCutCause::CannotOpen, 0, 0, 0, 0},
        SurveyCase{"ShorterThanAHeader", {}, junk(100), false, NothingCutCause::NotD88, 0, 0, 0, 0},
        SurveyCase{
            "JunkWithAnOddMediaByte", {}, junk(4000), false, NothingCutCause::NotD88, 1, 0, 0, 0},
        SurveyCase{"UnformattedDisk",
                   {unformatted(0x00)},
                   {},
                   false,
                   NothingCutCause::NoSetDisk,
                   1,
                   0,
                   0,
                   0},
        SurveyCase{"UnformattedDiskWithAnOddMediaByte",
                   {unformatted(0x7F)},
                   {},
                   false,
                   NothingCutCause::NotD88,
                   1,
                   0,
                   0,
                   0},
        SurveyCase{"DiskOfAnotherProduct",
                   {withoutSignature()},
                   {},
                   false,
                   NothingCutCause::NoSetDisk,
                   1,
                   1,
                   0,
                   0},
        SurveyCase{
            "DiskBAlone", {productDisk('B')}, {}, false, NothingCutCause::NoDiskA, 1, 1, 1, 0},
        SurveyCase{
            "LowerCaseA", {productDisk('a')}, {}, false, NothingCutCause::NoDiskA, 1, 1, 1, 0},
        SurveyCase{"DiskAWithoutItsTracks",
                   {productDisk('B'), productDisk('A')},
                   {},
                   false,
                   NothingCutCause::DiskA,
                   2,
                   2,
                   2,
                   1}),
    [](const testing::TestParamInfo<SurveyCase>& row) { return std::string(row.param.name); });

} // namespace
