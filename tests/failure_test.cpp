// The tool against a failing system: a disk with bad spots (the test build
// d88cut_faulty, whose image file fails the reads a case names), an output
// folder with a FIFO or a link in it, a file size limit, a call refused by
// the system (strace), standard error that cannot be written. Every run must
// end, tell what failed, keep the image and leave no output that is not
// exact.
#include "messages.h"
#include "process.h"
#include "product_files.h"
#include "test_support.h"
#include "tool_output.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace d88test;

namespace {

constexpr int64_t RECORD = 16 + 256;

struct Launch {
    std::vector<std::string> command;
    std::vector<std::string> environment; // NAME=VALUE added
    long fileSizeLimit = -1;              // bytes, a multiple of 512; -1: none
    std::string stderrPath;               // empty: captured
};

// Runs a command in cwd; a run that has not ended after 20 seconds is ended
// (timeout), so a hang shows as status 124 rather than a test that waits.
// A file size limit is set by the shell, whose ulimit counts 512-byte
// blocks; the signal that a write past it raises keeps its default action,
// ending the process, so the tool must take it as an error itself.
RunResult run(const std::string& cwd, const Launch& launch)
{
    TempDir capture;
    const std::string outPath = capture.file("stdout");
    const std::string errPath =
        launch.stderrPath.empty() ? capture.file("stderr") : launch.stderrPath;
    Command command;
    command.file = "timeout";
    command.argv = {"timeout", "20"};
    if (launch.fileSizeLimit >= 0) {
        command.argv.insert(
            command.argv.end(),
            {"sh", "-c",
             "ulimit -f " + std::to_string(launch.fileSizeLimit / 512) + " && exec \"$@\"", "sh"});
    }
    command.argv.insert(command.argv.end(), launch.command.begin(), launch.command.end());
    command.defaults = launch.environment;
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    RunResult result;
    if (out < 0 || err < 0) {
        ADD_FAILURE() << "cannot open " << outPath << " or " << errPath;
        return result;
    }
    const pid_t pid = startProcess(cwd, command, out, err);
    ::close(out);
    ::close(err);
    result.status = finishProcess(pid);
    result.out = readFile(outPath);
    if (launch.stderrPath.empty()) {
        result.err = readFile(errPath);
    }
    return result;
}

// Under a launcher (qemu-user) strace would see the launcher's calls, not
// the tool's.
bool canTrace()
{
    static const bool traces =
        !underLauncher() && runQuietly({"strace", {"strace", "-o", "/dev/null", "true"}, {}}) == 0;
    return traces;
}

// The tool's test build on the failing image file, started as the tool is.
std::vector<std::string> faultyToolCommand(const std::vector<std::string>& args)
{
    std::vector<std::string> command;
    const char* launcher = std::getenv("D88CUT_TEST_LAUNCHER");
    if (launcher != nullptr && launcher[0] != '\0') {
        command.emplace_back(launcher);
    }
    command.emplace_back(D88CUT_FAULTY_TOOL_PATH);
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

// The tool under strace, with the given filters and injections before it.
std::vector<std::string> traced(const std::vector<std::string>& strace,
                                const std::vector<std::string>& tool)
{
    std::vector<std::string> command = {"strace",    "-qq", "-o",
                                        "/dev/null", "-E",  "ASAN_OPTIONS=detect_leaks=0"};
    command.insert(command.end(), strace.begin(), strace.end());
    command.insert(command.end(), tool.begin(), tool.end());
    return command;
}

class Failures : public ::testing::Test {
protected:
    void SetUp() override
    {
        image = buildImage({productDisk('A', 74)});
        imagePath = images.file("game.d88");
        writeFile(imagePath, image);
    }

    // File offset of the data of sector R of a track of the one disk.
    int64_t dataOf(int track, int r) const
    {
        const size_t entry = 0x20 + 4 * static_cast<size_t>(track);
        const int64_t trackPos =
            image[entry] | image[entry + 1] << 8 | image[entry + 2] << 16 | image[entry + 3] << 24;
        return trackPos + (r - 1) * RECORD + 16;
    }

    // What must hold after every run: the image as it was, and each output
    // file either missing or exact, except the ones named as left otherwise.
    void expectOutputsExactOrMissing(const std::vector<std::string>& except = {})
    {
        EXPECT_TRUE(sameBytes(image, readFile(imagePath))) << "the image is unchanged";
        for (const std::string& name : cutNames()) {
            if (std::find(except.begin(), except.end(), name) != except.end() ||
                ::access(work.file(name).c_str(), F_OK) != 0) {
                continue;
            }
            EXPECT_TRUE(sameBytes(cutFile(name), readFile(work.file(name)))) << name;
        }
    }

    void expectAllFilesCut()
    {
        for (const std::string& name : cutNames()) {
            EXPECT_TRUE(sameBytes(cutFile(name), readFile(work.file(name)))) << name;
        }
    }

    Bytes image;
    std::string imagePath;
    TempDir images;
    TempDir work;
};

// --- A failing disk -------------------------------------------------------

std::string fault(const char* mode, int64_t from, int64_t to)
{
    return std::string(mode) + " " + std::to_string(from) + " " + std::to_string(to) + " " +
           std::to_string(EIO) + " -1";
}

TEST_F(Failures, FailingDiskIsToldAndWhatCanBeReadIsCut)
{
    struct Case {
        const char* what;
        std::string faults;
        std::string err; // after the recognition line
        int status;
    };
    // MUS11 is track 73 R9-R16 and track 74 R1-R8.
    const int64_t inMus11 = dataOf(74, 7) + 100;
    const Case cases[] = {
        // A bad spot inside MUS11: the bytes before it are cut, the error
        // told, and the file's shortness too.
        {"bad spot in MUS11", fault("bad", inMus11, inMus11 + 512),
         "cannot read " + imagePath +
             ": Input/output error\nMUS11: only 3584 of 4096 bytes could be read\n",
         1},
        // A count cut short without an error is no end of the file.
        {"short count in MUS11", fault("short", inMus11, inMus11 + 1), "", 0},
        // A device that fails every read touching track 12, which no file
        // needs: each read asked for is served alone.
        {"whole reads failed on track 12", fault("whole", dataOf(12, 1), dataOf(12, 1) + 100), "",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Launch launch;
        launch.command = faultyToolCommand({imagePath});
        launch.environment = {"D88CUT_READ_FAULTS=" + c.faults};
        const RunResult result = run(work.path(), launch);
        EXPECT_TRUE(sameBytes(toBytes(recognised('A') + c.err), result.err));
        EXPECT_TRUE(sameBytes(toBytes(cuttingLines()), result.out));
        EXPECT_EQ(result.status, c.status);
        expectOutputsExactOrMissing({"MUS11"});
        const Bytes mus11 = cutFile("MUS11");
        const size_t kept = c.status == 0 ? mus11.size() : 3584;
        EXPECT_TRUE(
            sameBytes(Bytes(mus11.begin(), mus11.begin() + static_cast<std::ptrdiff_t>(kept)),
                      readFile(work.file("MUS11"))));
    }
}

// --- Outputs that cannot be written ------------------------------------------

// PROG, a link to a file elsewhere, meets a file size limit: the file it
// reaches is emptied, not left at the limit, and the link goes.
TEST_F(Failures, FailedWriteThroughALinkLeavesNothingHalfWritten)
{
    TempDir elsewhere;
    const std::string target = elsewhere.file("target");
    writeFile(target, Bytes(100, 'x'));
    ASSERT_EQ(::symlink(target.c_str(), work.file("PROG").c_str()), 0);
    Launch launch;
    launch.command = toolCommand({imagePath});
    launch.fileSizeLimit = 20480;
    const RunResult result = run(work.path(), launch);
    EXPECT_TRUE(
        sameBytes(toBytes(recognised('A') + "cannot write PROG: File too large\n"), result.err));
    EXPECT_TRUE(sameBytes(toBytes(cuttingLines()), result.out));
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(sameBytes(Bytes(), readFile(target))) << "the file written is emptied";
    struct stat info {};
    EXPECT_NE(::lstat(work.file("PROG").c_str(), &info), 0) << "the link is removed";
    expectOutputsExactOrMissing();
}

// The partial file cannot be removed (the system refuses the unlink): it is
// left empty, and the failed removal is told.
TEST_F(Failures, FailedRemovalOfAPartialFileIsTold)
{
    if (!canTrace()) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    Launch launch;
    launch.command =
        traced({"-e", "trace=unlink,unlinkat", "-e", "inject=unlink,unlinkat:error=EACCES"},
               toolCommand({imagePath}));
    launch.fileSizeLimit = 20480;
    const RunResult result = run(work.path(), launch);
    EXPECT_TRUE(sameBytes(toBytes(recognised('A') + "cannot write PROG: File too large\n" +
                                  "cannot remove PROG: Permission denied\n"),
                          result.err));
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(sameBytes(Bytes(), readFile(work.file("PROG")))) << "left, but empty";
    expectOutputsExactOrMissing({"PROG"});
}

// A FIFO named PROG with no reader fails at once; the other files are cut.
// /dev/null as an output takes its bytes as ever.
TEST_F(Failures, FifoWithoutAReaderFailsAtOnceAndDevNullIsWritten)
{
    ASSERT_EQ(::mkfifo(work.file("PROG").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/null", work.file("MUS00").c_str()), 0);
    Launch launch;
    launch.command = toolCommand({imagePath});
    const RunResult result = run(work.path(), launch);
    EXPECT_TRUE(sameBytes(
        toBytes(recognised('A') + "cannot write PROG: No such device or address\n"), result.err));
    EXPECT_TRUE(sameBytes(toBytes(cuttingLines()), result.out));
    EXPECT_EQ(result.status, 1);
    struct stat info {};
    ASSERT_EQ(::lstat(work.file("PROG").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO stays";
    ASSERT_EQ(::lstat(work.file("MUS00").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link to /dev/null stays";
    expectOutputsExactOrMissing({"PROG", "MUS00"});
}

// A FIFO named PROG that someone reads gets PROG's bytes, written as fast as
// a slow reader takes them through a pipe smaller than the file.
TEST_F(Failures, FifoWithAReaderGetsTheFile)
{
    const std::string fifo = work.file("PROG");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // A writer of its own keeps the FIFO from ending before the tool opens it.
    const int keeper = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(reader, 0);
    ASSERT_GE(keeper, 0);
    ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0);
    ASSERT_GE(::fcntl(reader, F_SETPIPE_SZ, 4096), 0);
    const size_t size = cutFile("PROG").size();
    Bytes received;
    std::thread drain([&] {
        // A slow reader: the tool's writes fill the pipe and must wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        uint8_t chunk[1024];
        while (received.size() < size) {
            const ssize_t got = ::read(reader, chunk, sizeof chunk);
            if (got <= 0) {
                break;
            }
            received.insert(received.end(), chunk, chunk + got);
        }
    });
    Launch launch;
    launch.command = toolCommand({imagePath});
    const RunResult result = run(work.path(), launch);
    ::close(keeper); // the reader sees the end, should the tool have written less
    drain.join();
    ::close(reader);
    EXPECT_TRUE(sameBytes(toBytes(recognised('A')), result.err));
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(sameBytes(cutFile("PROG"), received));
    expectOutputsExactOrMissing({"PROG"});
}

// An output whose identity the system does not give might be the image: it
// is refused, not written on a guess.
TEST_F(Failures, OutputWhoseIdentityCannotBeLearntIsRefused)
{
    if (!canTrace()) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    Launch launch;
    launch.command = traced({"-P", work.file("PROG"), "-e", "trace=fstat,newfstatat", "-e",
                             "inject=fstat,newfstatat:error=EIO:when=1"},
                            toolCommand({imagePath}));
    const RunResult result = run(work.path(), launch);
    EXPECT_TRUE(sameBytes(toBytes(recognised('A') + "cannot write PROG: Input/output error\n"),
                          result.err));
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(sameBytes(Bytes(), readFile(work.file("PROG")))) << "opened, never written";
    expectOutputsExactOrMissing({"PROG"});
}

// The image's identity is learnt once, at open: a later fstat of it that
// fails cannot turn the check off, and PROG, a second name of the image,
// is still known for it.
TEST_F(Failures, ImageIdentityIsTakenFromItsOpen)
{
    if (!canTrace()) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    ASSERT_EQ(::link(imagePath.c_str(), work.file("PROG").c_str()), 0);
    Launch launch;
    launch.command = traced({"-P", imagePath, "-e", "trace=fstat,newfstatat", "-e",
                             "inject=fstat,newfstatat:error=EIO:when=2+"},
                            toolCommand({imagePath}));
    const RunResult result = run(work.path(), launch);
    EXPECT_TRUE(sameBytes(
        toBytes(recognised('A') + "cannot write PROG: it is the image being read\n"), result.err));
    EXPECT_EQ(result.status, 1);
    expectOutputsExactOrMissing({"PROG"});
}

// Nothing can be said when standard error cannot be written, but the run
// did not go as it should.
TEST_F(Failures, FullStandardErrorMakesStatusOne)
{
    Launch launch;
    launch.command = toolCommand({imagePath});
    launch.stderrPath = "/dev/full";
    const RunResult result = run(work.path(), launch);
    EXPECT_TRUE(sameBytes(toBytes(cuttingLines()), result.out));
    EXPECT_EQ(result.status, 1);
    expectAllFilesCut();
}

} // namespace
