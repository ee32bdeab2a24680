// The driver in one process: a cut starts from the state of a process that
// has just started, so the second of two cuts (as a drop makes them) gives
// what it gives alone, whatever the first left: a read error, counts, the
// sector buffer.
#include "cut.h"
#include "fault_image_file.h"
#include "image_builder.h"
#include "messages.h"
#include "product_files.h"
#include "tell.h"
#include "temp_dir.h"
#include "tool_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace d88test;

namespace {

struct Captured {
    CutOutcome outcome;
    std::string out;
    std::string err;
};

// Runs one cut in dir with standard output and error taken into files.
Captured cutIn(const TempDir& dir, const std::string& image, const TempDir& scratch)
{
    const std::string outPath = scratch.file("out");
    const std::string errPath = scratch.file("err");
    (void)std::fflush(stdout);
    const int savedOut = ::dup(1);
    const int savedErr = ::dup(2);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char cwd[4096];
    Captured captured;
    if (savedOut < 0 || savedErr < 0 || out < 0 || err < 0 ||
        ::getcwd(cwd, sizeof cwd) == nullptr || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(dir.path().c_str()) != 0) {
        ADD_FAILURE() << "cannot set up the cut";
        return captured;
    }
    captured.outcome = cutImage(image.c_str(), CutPlace::currentFolder());
    (void)std::fflush(stdout);
    (void)std::fflush(stderr);
    const bool restored = ::dup2(savedOut, 1) >= 0 && ::dup2(savedErr, 2) >= 0 && ::chdir(cwd) == 0;
    ::close(out);
    ::close(err);
    ::close(savedOut);
    ::close(savedErr);
    EXPECT_TRUE(restored);
    const Bytes outBytes = readFile(outPath);
    const Bytes errBytes = readFile(errPath);
    captured.out.assign(outBytes.begin(), outBytes.end());
    captured.err.assign(errBytes.begin(), errBytes.end());
    return captured;
}

TEST(Driver, TheSecondCutOfAProcessIsAsIfAlone)
{
    TempDir images;
    TempDir first;
    TempDir second;
    TempDir scratch;
    const Bytes bytes = buildImage({productDisk('B'), productDisk('A', 74)});
    writeFile(images.file("bad.d88"), bytes);
    writeFile(images.file("good.d88"), bytes);

    // The first image fails to read in the first half of its last track,
    // the end of MUS11: the file is cut short, and the error is told.
    const int64_t track = int64_t{16} * (16 + 256);
    ReadFault fault;
    fault.from = static_cast<int64_t>(bytes.size()) - track + 1000;
    fault.to = static_cast<int64_t>(bytes.size()) - track / 2;
    setReadFaults({fault});
    const Captured bad = cutIn(first, images.file("bad.d88"), scratch);
    EXPECT_TRUE(bad.outcome.failed);
    EXPECT_NE(bad.err.find("cannot read "), std::string::npos) << bad.err;
    setReadFaults({});
    // MUS11 stopped at the sector whose data the failure lies in (R4 of
    // track 74), and for that reason, not as a sector the image lacks.
    const RunStop& stop = cutRecord().disks[1].stops[CUT_FILE_COUNT - 1];
    EXPECT_EQ(stop.cause, StopCause::ReadFailed);
    EXPECT_EQ(std::vector<int32_t>({stop.at.track, stop.at.c, stop.at.h, stop.at.r, stop.at.n}),
              std::vector<int32_t>({74, 37, 0, 4, 1}));

    const Captured good = cutIn(second, images.file("good.d88"), scratch);
    EXPECT_TRUE(good.outcome.opened);
    EXPECT_FALSE(good.outcome.failed);
    EXPECT_EQ(good.outcome.filesWritten, CUT_FILE_COUNT);
    EXPECT_EQ(good.outcome.filesFailed, 0);
    EXPECT_EQ(good.out, cuttingLines(cutNames()));
    EXPECT_EQ(good.err, recognised('B') + recognised('A'));
    EXPECT_EQ(second.list(), listed(cutNames()));
    for (const std::string& name : cutNames()) {
        EXPECT_EQ(readFile(second.file(name)), cutFile(name)) << name;
    }

    // A missing image after them: the open failure alone, and nothing cut.
    const Captured missing = cutIn(first, images.file("missing.d88"), scratch);
    EXPECT_FALSE(missing.outcome.opened);
    EXPECT_EQ(missing.outcome.filesWritten, 0);
    EXPECT_EQ(missing.err, OPEN_FAILED);
    EXPECT_EQ(missing.out, "");
}

// A reason made while another is held (two in one message, or one kept for
// later) keeps its own words.
TEST(Driver, EachReasonHoldsItsOwnText)
{
    const ReasonArgument missing = reasonArgument(defaultCatalogue(), ENOENT);
    const ReasonArgument full = reasonArgument(defaultCatalogue(), ENOSPC);
    EXPECT_STREQ(missing.text(), std::strerror(ENOENT));
    EXPECT_STREQ(full.text(), std::strerror(ENOSPC));
}

} // namespace
