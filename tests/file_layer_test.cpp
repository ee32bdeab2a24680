// Where the tool meets the system: the image is known by the open file, not by
// a name that may point elsewhere a moment later, and a read or a write that
// the system refuses is told and makes the exit status 1.
#include "image_stream.h"
#include "messages.h"
#include "output_file.h"
#include "product_files.h"
#include "test_support.h"
#include "tool_output.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace d88test;

namespace {

// Every file cut into dir but PROG, which the tests check each in their way.
void expectFilesBesidesProg(const TempDir& dir)
{
    for (const std::string& name : namesWithout("PROG")) {
        EXPECT_TRUE(sameBytes(cutFile(name), readFile(dir.file(name)))) << name;
    }
}

Bytes drain(int fd)
{
    Bytes bytes;
    uint8_t chunk[4096];
    for (ssize_t got = 0; (got = ::read(fd, chunk, sizeof chunk)) != 0;) {
        if (got < 0 && errno != EINTR) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + (got > 0 ? got : 0));
    }
    return bytes;
}

// Fills a pipe to the brim, so that the next write to it waits for a reader.
size_t fillPipe(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const Bytes page(4096, '#');
    size_t filled = 0;
    for (size_t size : {page.size(), size_t{1}}) {
        for (ssize_t wrote = 0; (wrote = ::write(fd, page.data(), size)) > 0;) {
            filled += static_cast<size_t>(wrote);
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    return filled;
}

// The file a descriptor of a process stands for, as /proc shows it.
std::string fileOf(const std::string& process, const std::string& fd)
{
    char target[256];
    const std::string link = "/proc/" + process + "/fd/" + fd;
    const ssize_t size = ::readlink(link.c_str(), target, sizeof target);
    return size > 0 ? std::string(target, static_cast<size_t>(size)) : std::string();
}

// True once the process waits in a write to the pipe whose read end is
// reader here; false if that cannot be seen. The pipe is its stderr, but
// Wine writes it through a descriptor of its own, so the number may differ.
bool waitsWritingStderr(pid_t pid, int reader)
{
    const std::string process = std::to_string(pid);
    const std::string pipe = fileOf("self", std::to_string(reader));
    const std::string path = "/proc/" + process + "/syscall";
    for (int tries = 0; tries < 10000 && !pipe.empty(); ++tries) {
        std::ifstream in(path);
        if (!in) {
            return false;
        }
        // "running" while it runs, else the call's number and arguments.
        std::string number;
        std::string fd;
        in >> number >> fd;
        // write(fd, ...) or writev(fd, ...), fd in hexadecimal.
        if ((number == std::to_string(SYS_write) || number == std::to_string(SYS_writev)) &&
            fd.rfind("0x", 0) == 0 &&
            fileOf(process, std::to_string(std::stoul(fd.substr(2), nullptr, 16))) == pipe) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class FileLayer : public ::testing::Test {
protected:
    std::string writeImage(const Bytes& bytes)
    {
        std::string path = images.file("game.d88");
        writeFile(path, bytes);
        return path;
    }

    TempDir images;
    TempDir work;
    TempDir capture;
};

// The image renamed into the working directory as PROG after the tool opened
// it: the old path names nothing, but the file PROG is the image.
TEST_F(FileLayer, ImageMovedInAsAnOutputNameAfterOpenIsNotWritten)
{
    const Bytes image = buildImage({productDisk('A', 74)});
    const std::string path = writeImage(image);
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    const size_t filler = fillPipe(err[1]);
    const int out = ::open(capture.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(out, 0);

    const pid_t pid = startProcess(work.path(), toolProcess({path}), out, err[1]);
    ::close(err[1]);
    ::close(out);
    // The recognition line waits on the full pipe: the image is open, and no
    // output file is yet.
    const bool stopped = waitsWritingStderr(pid, err[0]);
    if (stopped) {
        EXPECT_EQ(std::rename(path.c_str(), work.file("PROG").c_str()), 0);
    }
    Bytes stderrBytes = drain(err[0]);
    ::close(err[0]);
    const int status = finishProcess(pid);
    if (!stopped) {
        GTEST_SKIP() << "this system does not show where a process waits (/proc/PID/syscall)";
    }

    ASSERT_GE(stderrBytes.size(), filler);
    stderrBytes.erase(stderrBytes.begin(),
                      stderrBytes.begin() + static_cast<std::ptrdiff_t>(filler));
    EXPECT_TRUE(
        sameBytes(consoleText(recognised('A') + "cannot write PROG: it is the image being read\n"),
                  stderrBytes));
    EXPECT_TRUE(sameBytes(consoleText(cuttingLines()), readFile(capture.file("stdout"))));
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(sameBytes(image, readFile(work.file("PROG")))) << "the image is unchanged";
    expectFilesBesidesProg(work);
}

// A file that only looks like the image (the same size, even the same bytes)
// is another file, and is written.
TEST_F(FileLayer, CopyOfTheImageNamedPROGIsReplaced)
{
    const Bytes image = buildImage({productDisk('A', 74)});
    const std::string path = writeImage(image);
    writeFile(work.file("PROG"), image);
    const RunResult result = runTool(work.path(), {path});
    EXPECT_TRUE(sameBytes(consoleText(cuttingLines()), result.out));
    EXPECT_TRUE(sameBytes(consoleText(recognised('A')), result.err));
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(sameBytes(cutFile("PROG"), readFile(work.file("PROG"))));
    EXPECT_TRUE(sameBytes(image, readFile(path)));
}

// A read that fails with an error is told, once, with the image's path as
// given; what can still be read is read, and the run ends with status 1.
TEST_F(FileLayer, ReadErrorIsToldAndTheRunGoesOn)
{
    if (runQuietly({"strace", {"strace", "-o", "/dev/null", "true"}, {}}) != 0) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    const std::string path = writeImage(buildImage({productDisk('B'), productDisk('A', 74)}));
    const int out = ::open(capture.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(capture.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(out, 0);
    ASSERT_GE(err, 0);
    // The scan reads the two headers and finds the end; the fourth read of
    // the image, disk B's header and track 0, fails, and so does the fifth,
    // its header asked for alone. A sanitizer's leak check cannot run in a
    // traced process. Under Wine the first read is Wine's own, of the
    // file's first bytes at open.
    const std::string when = underWine() ? "5..6" : "4..5";
    std::vector<std::string> command = {"strace", "-qq",
                                        "-o",     "/dev/null",
                                        "-E",     "ASAN_OPTIONS=detect_leaks=0",
                                        "-P",     path,
                                        "-e",     "trace=read,pread64",
                                        "-e",     "inject=read,pread64:error=EIO:when=" + when};
    const Command tool = toolProcess({path});
    command.insert(command.end(), tool.argv.begin(), tool.argv.end());
    const pid_t pid = startProcess(work.path(), {"strace", command, tool.defaults}, out, err);
    ::close(out);
    ::close(err);
    const int status = finishProcess(pid);
    EXPECT_TRUE(
        sameBytes(consoleText("cannot read " + path + ": Input/output error\n" + recognised('A')),
                  readFile(capture.file("stderr"))));
    EXPECT_TRUE(sameBytes(consoleText(cuttingLines()), readFile(capture.file("stdout"))));
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(sameBytes(cutFile("PROG"), readFile(work.file("PROG"))));
    expectFilesBesidesProg(work);
}

// /proc/self/mem is a file whose reads at unmapped addresses fail with EIO:
// here the tool's own first page, at offset 0.
TEST_F(FileLayer, ImageWhoseEveryReadFailsIsToldNotQuiet)
{
    if (::access("/proc/self/mem", R_OK) != 0) {
        GTEST_SKIP() << "no /proc/self/mem here";
    }
    const RunResult result = runTool(work.path(), {"/proc/self/mem"});
    EXPECT_TRUE(sameBytes(consoleText(""), result.out));
    EXPECT_TRUE(
        sameBytes(consoleText("cannot read /proc/self/mem: Input/output error\n"), result.err));
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(work.list().empty());
}

// Standard output that cannot be written is told, as coreutils do; the files
// are cut all the same.
TEST_F(FileLayer, FullStandardOutputIsTold)
{
    const std::string path = writeImage(buildImage({productDisk('A', 74)}));
    const int full = ::open("/dev/full", O_WRONLY);
    const int err = ::open(capture.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(full, 0);
    ASSERT_GE(err, 0);
    const pid_t pid = startProcess(work.path(), toolProcess({path}), full, err);
    ::close(full);
    ::close(err);
    EXPECT_EQ(finishProcess(pid), 1);
    EXPECT_TRUE(sameBytes(
        consoleText(recognised('A') + "cannot write standard output: No space left on device\n"),
        readFile(capture.file("stderr"))));
    EXPECT_TRUE(sameBytes(cutFile("PROG"), readFile(work.file("PROG"))));
    expectFilesBesidesProg(work);
}

std::atomic<int> signalsCaught{0};
void countSignal(int /*signal*/)
{
    signalsCaught.fetch_add(1);
}

// True once the thread sleeps (in a call that waits), false after 10 s or
// once done is set: /proc/self/task/TID/stat, whose state follows the
// name in parentheses.
bool sleeps(pid_t thread, const std::atomic<bool>& done)
{
    const std::string path = "/proc/self/task/" + std::to_string(thread) + "/stat";
    for (int tries = 0; tries < 10000 && !done.load(); ++tries) {
        std::ifstream in(path);
        const std::string stat((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const size_t name = stat.rfind(')');
        if (name != std::string::npos && stat.compare(name, 3, ") S") == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A write to a FIFO that waits on its full pipe, cut by a signal whose
// handler is installed without SA_RESTART: the write fails with EINTR and
// is asked again, so the reader gets every byte and the call succeeds.
TEST(OutputFile, WriteCutBySignalIsAskedAgain)
{
    TempDir dir;
    const std::string fifo = dir.file("PROG");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0);
    FileIdentity identity;
    int error = 0;
    const NativeFile file = openOutputFile(fifo.c_str(), &identity, &error);
    ASSERT_NE(file, NO_FILE) << error;
    const size_t filler = fillPipe(static_cast<int>(file));

    struct sigaction handler {};
    struct sigaction previous {};
    handler.sa_handler = countSignal;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = 0; // no SA_RESTART: a waiting write returns EINTR
    ASSERT_EQ(::sigaction(SIGUSR1, &handler, &previous), 0);
    signalsCaught = 0;

    const Bytes prog = cutFile("PROG");
    const pthread_t writer = ::pthread_self();
    const auto writerId = static_cast<pid_t>(::syscall(SYS_gettid));
    std::atomic<bool> done{false};
    int cut = 0;
    Bytes got;
    // Cuts the waiting write three times, each time once it waits again,
    // then reads it all.
    std::thread interrupter([&] {
        while (cut < 3 && sleeps(writerId, done)) {
            ::pthread_kill(writer, SIGUSR1);
            ++cut;
            while (signalsCaught.load() < cut) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        got = drain(reader);
    });
    const bool written = replaceOutputFile(file, prog.data(), prog.size(), &error);
    EXPECT_TRUE(closeOutputFile(file, &error));
    done = true;
    interrupter.join();
    ::close(reader);
    ::sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_TRUE(written) << "error " << error << (error == EINTR ? " (EINTR)" : "");
    EXPECT_EQ(cut, 3) << "the write was seen waiting each time";
    Bytes want(filler, '#');
    want.insert(want.end(), prog.begin(), prog.end());
    EXPECT_TRUE(sameBytes(want, got));
}

// The reader's map handles the bus errors of its own copies; a SIGBUS that
// another program sends once the map is made still ends the run as it did
// before there was a map, by the signal (or by a sanitizer's report).
TEST(ImageMapDeathTest, ABusSignalSentOnceTheFileIsMappedStillEndsTheRun)
{
    TempDir dir;
    const std::string path = dir.file("image.d88");
    writeFile(path, Bytes(4 * ImageStream::BUFFER_SIZE, 0x5A));
    const auto mapThenSignal = [&path] {
        ImageStream stream;
        uint8_t got[16];
        if (!stream.open(path.c_str()) || !stream.seek(0) || stream.readFar(got, 16) != 16) {
            std::_Exit(2);
        }
        (void)::kill(::getpid(), SIGBUS);
        std::_Exit(0);
    };
    EXPECT_EXIT(
        mapThenSignal(),
        [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }, "");
}

} // namespace
