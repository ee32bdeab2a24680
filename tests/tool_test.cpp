// End-to-end tests: the built d88cut runs as a process in a fresh directory,
// and its exact stdout, stderr, exit status and output files are checked.
#include "catalogue.h"
#include "messages.h"
#include "product_files.h"
#include "test_support.h"
#include "tool_output.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace d88test;

namespace {

// Removes sector r from a track of a disk.
void dropSector(Disk& disk, int track, int r)
{
    auto& records = disk.tracks[track];
    const auto it = std::find_if(records.begin(), records.end(),
                                 [r](const SectorRecord& rec) { return rec.r == r; });
    if (it != records.end()) {
        records.erase(it);
    }
}

// Every byte of the bytes inverted.
void invert(Bytes& bytes)
{
    std::transform(bytes.begin(), bytes.end(), bytes.begin(),
                   [](uint8_t b) { return static_cast<uint8_t>(b ^ 0xFF); });
}

class ToolTest : public ::testing::Test {
protected:
    // Runs d88cut on the image in a fresh working directory; the image itself
    // lives elsewhere so the directory holds only what the tool writes.
    RunResult run(const Bytes& image)
    {
        const std::string path = images.file("image.d88");
        writeFile(path, image);
        return runTool(work.path(), {toolSidePath(path)});
    }

    static void expectRun(const RunResult& result, const std::string& out, const std::string& err,
                          int status)
    {
        EXPECT_TRUE(sameBytes(consoleText(out), result.out)) << "stdout";
        EXPECT_TRUE(sameBytes(consoleText(err), result.err)) << "stderr";
        EXPECT_EQ(result.status, status);
    }

    void expectFile(const std::string& name, const Bytes& bytes)
    {
        EXPECT_TRUE(sameBytes(bytes, readFile(work.file(name)))) << name;
    }

    TempDir images;
    TempDir work;
};

// --- Command line ---------------------------------------------------------

TEST_F(ToolTest, WrongArgumentCountPrintsUsage)
{
    const std::string usage = "Usage: " + programName() + " [d88file]\n";
    const std::vector<std::vector<std::string>> cases = {{}, {"a.d88", "b.d88"}, {"a", "b", "c"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.size());
        expectRun(runTool(work.path(), args), "", usage, 1);
    }
    EXPECT_TRUE(work.list().empty());
}

TEST_F(ToolTest, EmptyArgumentVectorNamesTheProgram)
{
    if (underWine()) {
        GTEST_SKIP() << "Windows builds argv from a command line, and Wine always puts the "
                        "program's path in it";
    }
    if (underLauncher()) {
        GTEST_SKIP() << "the launcher always passes the program's path as argv[0]";
    }
    expectRun(runTool(work.path(), {}, false), "", "Usage: d88cut [d88file]\n", 1);
}

TEST_F(ToolTest, ImageThatCannotBeOpened)
{
    // A FIFO held open here for writing, so the tool's open does not wait.
    const std::string fifo = images.file("fifo.d88");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    // An option-like argument other than the help and version switches is a
    // path like any other; a directory and a pipe cannot be read as an image.
    for (const std::string& path : {std::string("-x"), std::string("--HELP"), std::string("-help"),
                                    images.file("missing.d88"), images.path(), fifo}) {
        SCOPED_TRACE(path);
        expectRun(runTool(work.path(), {path}), "", OPEN_FAILED, 1);
    }
    EXPECT_EQ(OPEN_FAILED.size(), 30u);
    ::close(writer);
}

TEST_F(ToolTest, HelpAndVersionGoToStandardOutput)
{
    const std::string program = programName();
    std::string help =
        "Usage: " + program + " IMAGE\n       " + program +
        " --help | --version\n"
        "\n"
        "Reads the D88 floppy-disk image IMAGE, reports each of its disks that carries\n"
        "the product's signature with the disk's letter, and from the disk lettered A\n"
        "cuts the program file PROG and the music files MUS00 to MUS11 into the current\n"
        "directory, replacing files of the same names. Any other single argument is the\n"
        "image's path: give an image named --help as ./--help.\n";
    if (underWine()) {
        // A Windows program: its help names Windows forms, in the language
        // Wine gives it from the locale (the words are checked in text_test).
        const char* locale = std::getenv("LC_ALL");
        char text[4096];
        const size_t length = formatMessage(
            text, sizeof text, messageText(languageOf(locale), Message::HelpWindows), nullptr, 0);
        help = std::string(text, length);
    }
    // A file of the switch's name in the working directory changes nothing.
    writeFile(work.file("--help"), buildImage({productDisk('A', 74)}));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--help", help}, {"-h", help}, {"--version", "d88cut " D88CUT_VERSION "\n"}};
    for (const auto& [argument, out] : cases) {
        SCOPED_TRACE(argument);
        expectRun(runTool(work.path(), {argument}), out, "", 0);
    }
    EXPECT_EQ(work.list(), std::vector<std::string>{"--help"});
    // With a second argument a switch is only a wrong argument count.
    expectRun(runTool(work.path(), {"--help", "x.d88"}), "", "Usage: " + program + " [d88file]\n",
              1);
}

TEST_F(ToolTest, ImageNamedLikeASwitchIsGivenAsAPath)
{
    writeFile(work.file("--help"), buildImage({productDisk('A', 74)}));
    expectRun(runTool(work.path(), {"./--help"}), cuttingLines(cutNames()), recognised('A'), 0);
    for (const std::string& name : cutNames()) {
        expectFile(name, cutFile(name));
    }
}

TEST_F(ToolTest, FileWithoutWholeDiskHeaderIsQuiet)
{
    for (const size_t size : {size_t{0}, size_t{1}, size_t{687}}) {
        SCOPED_TRACE(size);
        expectRun(run(Bytes(size, 0x41)), "", "", 0);
    }
}

// --- Recognition ----------------------------------------------------------

TEST_F(ToolTest, ReportsRecognisedDisksInOrder)
{
    Disk noIdSector;
    noIdSector.tracks[0] = standardTrack(0);
    dropSector(noIdSector, 0, 2);

    Disk wrongCase = productDisk('C');
    wrongCase.tracks[0][1].data[1 + 6] = 'p'; // ":borquinpC-88SR"

    Disk lastByteDiffers = productDisk('D');
    lastByteDiffers.tracks[0][1].data[15] = 'S';

    // Short data that matches as far as it goes is still not recognised.
    Disk shortId = productDisk('E');
    shortId.tracks[0][1].data.resize(15);

    // Only the first 256 bytes are read; what follows byte 15 does not matter.
    Disk longId = productDisk('F');
    longId.tracks[0][1].data.resize(1024, 0x5A);
    longId.tracks[0][1].data[16] = 'X';

    Disk wrongN = productDisk('G');
    wrongN.tracks[0][1].n = 2;

    const std::vector<Disk> disks = {productDisk('B'), noIdSector,       productDisk('7'),
                                     wrongCase,        lastByteDiffers,  shortId,
                                     longId,           wrongN,           productDisk(0xA4),
                                     productDisk('B'), productDisk(0x01)};
    expectRun(run(buildImage(disks)), "",
              recognised('B') + recognised('7') + recognised('F') + recognised(0xA4) +
                  recognised('B') + recognised(0x01),
              0);
    EXPECT_TRUE(work.list().empty());
}

TEST_F(ToolTest, StaleBufferDoesNotRecogniseTheNextDisk)
{
    // The second disk's identification sector is too short to be read as
    // one; the first disk's bytes still in the buffer must not count.
    Disk shortId = productDisk('Z');
    shortId.tracks[0][1].data.resize(8);
    Disk none;
    none.tracks[0] = {};
    expectRun(run(buildImage({productDisk('B'), shortId, none})), "", recognised('B'), 0);
}

TEST_F(ToolTest, DisksAfterTheSixtyFourthAreNotVisited)
{
    const std::vector<Disk> disks(65, productDisk('Q'));
    std::string err;
    for (int k = 0; k < 64; ++k) {
        err += recognised('Q');
    }
    expectRun(run(buildImage(disks)), "", err, 0);
}

// --- Extraction -----------------------------------------------------------

TEST_F(ToolTest, CutsAllFilesFromDiskA)
{
    expectRun(run(buildImage({productDisk('A', 74)})), cuttingLines(cutNames()), recognised('A'),
              0);
    EXPECT_EQ(work.list(), listed(cutNames()));
    // Where the files lie, by the tests' own account of the product: the
    // tool's table names the same files in the same order, and each file
    // holds the sectors that account gives it.
    EXPECT_EQ(cutNames(), outputNames());
    for (const ExpectedFile& file : expectedFiles()) {
        expectFile(file.name, file.bytes);
    }
    EXPECT_EQ(readFile(work.file("PROG")).size(), 26624u);

    // The music files tile track 62 R9 to track 74 R8 without gap or overlap.
    Bytes joined;
    for (int k = 0; k < 12; ++k) {
        const Bytes part = readFile(work.file(musName(k)));
        joined.insert(joined.end(), part.begin(), part.end());
    }
    EXPECT_TRUE(sameBytes(sectorRun(62, 9, 192), joined));
}

// An output name that is the image itself, by name or through a link, is not
// written: creating it would empty the image while it is read.
TEST_F(ToolTest, NeverWritesOverTheImage)
{
    const Bytes image = buildImage({productDisk('A', 74)});
    enum Link { NONE, SYMBOLIC, HARD };
    struct Case {
        const char* name;
        std::string output; // the output name that is the image
        Link link;          // how it names an image elsewhere, if it does
    };
    for (const Case& c : {Case{"image named PROG", "PROG", NONE},
                          Case{"MUS03 a symbolic link to it", "MUS03", SYMBOLIC},
                          Case{"MUS11 a hard link to it", "MUS11", HARD}}) {
        SCOPED_TRACE(c.name);
        TempDir cwd;
        std::string imagePath = cwd.file(c.output);
        std::string imageArg = c.output;
        if (c.link == NONE) {
            writeFile(imagePath, image);
        } else {
            imagePath = imageArg = images.file("image.d88");
            writeFile(imagePath, image);
            const auto makeLink = c.link == SYMBOLIC ? ::symlink : ::link;
            ASSERT_EQ(makeLink(imagePath.c_str(), cwd.file(c.output).c_str()), 0);
        }
        const RunResult result = runTool(cwd.path(), {imageArg});
        EXPECT_TRUE(sameBytes(consoleText(cuttingLines(cutNames())), result.out));
        EXPECT_TRUE(sameBytes(consoleText(recognised('A') + "cannot write " + c.output +
                                          ": it is the image being read\n"),
                              result.err));
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(sameBytes(image, readFile(imagePath))) << "the image is unchanged";
        for (const std::string& name : cutNames()) {
            if (name != c.output) {
                EXPECT_TRUE(sameBytes(cutFile(name), readFile(cwd.file(name)))) << name;
            }
        }
    }
}

TEST_F(ToolTest, OddMusicRowsCrossToTheNextCylinder)
{
    // MUS01 must match its second half as C32 H0 on track 64; a disk whose
    // track 64 says C31 H1 (the wrong step) yields only the first half.
    Disk disk = productDisk('A', 74);
    for (SectorRecord& rec : disk.tracks[64]) {
        rec.c = 31;
        rec.h = 1;
    }
    // MUS02 starts on track 64 and is not found.
    const std::vector<std::string> names = namesWithout("MUS02", cutNames());
    expectRun(run(buildImage({disk})), cuttingLines(names),
              recognised('A') + "MUS01: only 2048 of 4096 bytes could be read\n", 0);
    expectFile("MUS01", sectorRun(63, 9, 8));
}

TEST_F(ToolTest, OtherLettersAndUnrecognisedDisksCutNothing)
{
    Disk unrecognised = productDisk('A', 74);
    unrecognised.tracks[0][1].data[1] = ';';
    expectRun(run(buildImage({productDisk('a', 74), productDisk('B', 74), unrecognised})), "",
              recognised('a') + recognised('B'), 0);
    EXPECT_TRUE(work.list().empty());
}

TEST_F(ToolTest, MissingFirstSectorSkipsOnlyItsRow)
{
    Disk disk = productDisk('A', 74);
    dropSector(disk, 62, 9);
    writeFile(work.file("MUS00"), toBytes("older file"));

    const std::vector<std::string> names = namesWithout("MUS00", cutNames());
    expectRun(run(buildImage({disk})), cuttingLines(names), recognised('A'), 0);
    expectFile("MUS00", toBytes("older file"));
    for (const std::string& name : names) {
        expectFile(name, cutFile(name));
    }
}

TEST_F(ToolTest, ReplacesOlderLongerFilesWhole)
{
    for (const std::string& name : cutNames()) {
        writeFile(work.file(name), Bytes(40000, 0xEE));
    }
    run(buildImage({productDisk('A', 74)}));
    for (const std::string& name : cutNames()) {
        expectFile(name, cutFile(name));
    }
}

TEST_F(ToolTest, TwoDisksLetteredAEachCutAndTheLaterWins)
{
    Disk second = productDisk('A', 74);
    for (int t = 1; t <= 74; ++t) {
        for (SectorRecord& rec : second.tracks[t]) {
            invert(rec.data);
        }
    }
    expectRun(run(buildImage({productDisk('A', 74), second})),
              cuttingLines(cutNames()) + cuttingLines(cutNames()),
              recognised('A') + recognised('A'), 0);
    for (const std::string& name : cutNames()) {
        Bytes wanted = cutFile(name);
        invert(wanted);
        expectFile(name, wanted);
    }
}

TEST_F(ToolTest, RunThatEndsEarlyWritesOnlyWhatWasRead)
{
    // MUS03 loses R12 of track 65; a sector of PROG's run comes short (100
    // bytes). Neither file may carry stale buffer bytes past what was read.
    Disk disk = productDisk('A', 74);
    dropSector(disk, 65, 12);
    disk.tracks[3][4].data.resize(100); // track 3 R5

    const RunResult result = run(buildImage({disk}));
    expectRun(result, cuttingLines(cutNames()),
              recognised('A') + "PROG: only 9216 of 26624 bytes could be read\n" +
                  "MUS03: only 768 of 4096 bytes could be read\n",
              0);
    expectFile("PROG", sectorRun(1, 1, 36));
    expectFile("MUS03", sectorRun(65, 9, 3));
    expectFile("MUS02", cutFile("MUS02"));
}

TEST_F(ToolTest, FileThatCannotBeCreatedIsReported)
{
    ASSERT_EQ(::mkdir(work.file("PROG").c_str(), 0755), 0);
    const RunResult result = run(buildImage({productDisk('A', 74)}));
    // Windows refuses to open a directory as a file with "access denied".
    const std::string reason = underWine() ? "Permission denied" : "Is a directory";
    expectRun(result, cuttingLines(cutNames()),
              recognised('A') + "cannot write PROG: " + reason + "\n", 1);
    for (const std::string& name : cutNames()) {
        if (name != "PROG") {
            expectFile(name, cutFile(name));
        }
    }
}

TEST_F(ToolTest, FailedWriteRemovesTheFile)
{
    if (underWine()) {
        GTEST_SKIP() << "Windows has no device that is always full, and Wine cannot empty or "
                        "delete a link to one";
    }
    ASSERT_EQ(::symlink("/dev/full", work.file("PROG").c_str()), 0);
    const RunResult result = run(buildImage({productDisk('A', 74)}));
    expectRun(result, cuttingLines(cutNames()),
              recognised('A') + "cannot write PROG: No space left on device\n", 1);
    EXPECT_EQ(work.list(), listed(namesWithout("PROG", cutNames())));
}

} // namespace
