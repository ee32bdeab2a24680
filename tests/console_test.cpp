// The console: the built d88cut on a pseudo-terminal shows its Japanese
// messages as text in the locale's character set, while a redirected stream
// keeps the Shift_JIS bytes; and the decision that holds Explorer's window.
#include "console.h"
#include "image_builder.h"
#include "messages.h"
#include "product_files.h"
#include "temp_dir.h"
#include "test_support.h"
#include "tool_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <iconv.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace d88test;

namespace {

// --- The window of a start for the user ------------------------------------

TEST(StartForTheUser, AloneInAWindowOfItsOwnWhateverTheParent)
{
    struct Case {
        const char* what = nullptr;
        console::StartFacts facts;
        bool held = false;
    };
    // consoleProcesses, hasWindow, windowVisible, outputToConsole, underWine
    const Case cases[] = {
        {"a file manager's start, or a double click", {1, true, true, true, false}, true},
        {"a start hidden for now (a terminal that shows it later)",
         {1, true, false, true, false},
         true},
        {"the same under Wine, in a window", {1, true, true, true, true}, true},
        // A shell, a script, PowerShell: they share their console.
        {"from a shell", {2, true, true, true, false}, false},
        {"from a shell, more processes", {5, true, true, true, false}, false},
        {"no console at all", {0, false, false, false, false}, false},
        {"a console without a window (CREATE_NO_WINDOW)", {1, false, false, true, false}, false},
        {"a launcher that takes the output", {1, true, true, false, false}, false},
        // Wine on a Unix terminal: the console is the tool's alone, its
        // window never shown.
        {"Wine on a Unix terminal", {1, true, false, true, true}, false},
        {"Wine with its output redirected", {0, false, false, false, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(console::isStartForTheUser(c.facts), c.held);
    }
}

TEST(StartForTheUser, TheWaitEndsOnlyForAKeyThatTypesOrEnter)
{
    struct Case {
        const char* what;
        bool down;
        unsigned short key;
        wchar_t typed;
        bool alt;
        bool ctrl;
        bool ends;
    };
    const Case cases[] = {
        {"Enter", true, 0x0D, L'\r', false, false, true},
        {"Space", true, 0x20, L' ', false, false, true},
        {"a letter", true, 'Q', L'q', false, false, true},
        {"Esc", true, 0x1B, 0x1B, false, false, true},
        {"a character typed through AltGr", true, 'E', 0x20AC, true, true, true},
        {"Ctrl+C", true, 'C', 0x03, false, true, true},
        {"a key let go", false, 0x0D, L'\r', false, false, false},
        {"Shift", true, 0x10, 0, false, false, false},
        {"Ctrl", true, 0x11, 0, false, true, false},
        {"Alt", true, 0x12, 0, true, false, false},
        {"Tab with Alt held (Alt+Tab)", true, 0x09, L'\t', true, false, false},
        {"the Windows key", true, 0x5B, 0, false, false, false},
        {"漢字", true, 0x19, 0, false, false, false},
        {"半角/全角", true, 0xF3, 0, false, false, false},
        {"Caps Lock", true, 0x14, 0, false, false, false},
        {"F5", true, 0x74, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(console::endsTheWait(c.down, c.key, c.typed, c.alt, c.ctrl), c.ends);
    }
}

// --- Terminal text --------------------------------------------------------

// The messages without their line feed, which a terminal turns into CR LF.
const std::string OPEN_FAILED_SJIS = OPEN_FAILED.substr(0, OPEN_FAILED.size() - 1);
const std::string RECOGNISED_SJIS = RECOGNISED_TAIL;
const std::string RECOGNISED_UTF8 = RECOGNISED_TAIL_UTF8;

struct PtyRun {
    int status = -1;
    std::string terminal; // what the terminal received, CR LF line ends
    std::string err;      // standard error, when it went to a file
};

// Runs the built d88cut with LC_ALL=locale and standard input, output and
// error on a new pseudo-terminal; errPath, when given, takes standard error
// instead.
PtyRun runOnPty(const std::string& cwd, const std::string& locale, const std::string& image,
                const std::string& errPath = "")
{
    const std::string program = nativeToolPath();
    // Another machine's binary runs through its launcher (test_support.h).
    const char* launcher = std::getenv("D88CUT_TEST_LAUNCHER");
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) {
        ADD_FAILURE() << "forkpty failed";
        return {};
    }
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0 || ::setenv("LC_ALL", locale.c_str(), 1) != 0) {
            ::_exit(126);
        }
        if (!errPath.empty()) {
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || ::dup2(err, 2) < 0) {
                ::_exit(126);
            }
        }
        if (launcher != nullptr && *launcher != '\0') {
            ::execl(launcher, launcher, program.c_str(), image.c_str(),
                    static_cast<char*>(nullptr));
        } else {
            ::execl(program.c_str(), program.c_str(), image.c_str(), static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    PtyRun run;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(master, chunk, sizeof chunk);
        if (got > 0) {
            run.terminal.append(chunk, static_cast<size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break; // EIO once the tool has exited and closed its side
        }
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!errPath.empty()) {
        const Bytes err = readFile(errPath);
        run.err.assign(err.begin(), err.end());
    }
    return run;
}

// A terminal ends each line with CR LF.
std::string onTerminal(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return out;
}

class TerminalTest : public ::testing::Test {
protected:
    std::string image(const Bytes& bytes)
    {
        std::string path = images.file("image.d88");
        writeFile(path, bytes);
        return path;
    }

    TempDir images;
    TempDir work;
};

TEST_F(TerminalTest, UnicodeTerminalShowsTheMessagesAsText)
{
    struct Case {
        const char* what;
        std::vector<Disk> disks; // none: the image is missing
        std::string terminal;
        int status;
    };
    const Case cases[] = {
        // A person also reads which file and why.
        {"missing image", {}, OPEN_FAILED_UTF8 + "\r\n@REASON@", 1},
        // Each line reaches the terminal when it is written.
        {"disks A and B",
         {productDisk('A', 74), productDisk('B')},
         "Disk A" + RECOGNISED_UTF8 + "\r\n" + onTerminal(cuttingLines()) + "Disk B" +
             RECOGNISED_UTF8 + "\r\n",
         0},
        // The letter is part of the line: a half-width katakana byte is text too.
        {"katakana letter", {productDisk(0xB1)}, "Disk \xEF\xBD\xB1" + RECOGNISED_UTF8 + "\r\n", 0},
        // A lead byte before the space is no Shift_JIS: the bytes go out.
        {"lead byte letter", {productDisk(0x82)}, "Disk \x82" + RECOGNISED_SJIS + "\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path =
            c.disks.empty() ? images.file("missing.d88") : image(buildImage(c.disks));
        const PtyRun run = runOnPty(work.path(), "C.UTF-8", path);
        std::string terminal = c.terminal;
        const size_t reason = terminal.find("@REASON@");
        if (reason != std::string::npos) {
            terminal.replace(reason, 8, "cannot open " + path + ": No such file or directory\r\n");
        }
        EXPECT_EQ(run.terminal, terminal);
        EXPECT_EQ(run.status, c.status);
    }
}

TEST_F(TerminalTest, AsciiTerminalGetsTheBytes)
{
    // "C" has no Japanese characters, so iconv cannot convert.
    const std::string missing = images.file("missing.d88");
    EXPECT_EQ(runOnPty(work.path(), "C", missing).terminal,
              OPEN_FAILED_SJIS + "\r\ncannot open " + missing + ": No such file or directory\r\n");
    EXPECT_EQ(runOnPty(work.path(), "C", image(buildImage({productDisk('B')}))).terminal,
              "Disk B" + RECOGNISED_SJIS + "\r\n");
}

TEST_F(TerminalTest, JapaneseLocaleGetsTheToolsOwnWordsInJapanese)
{
    // The message, then which file and why, said once: the message has
    // said that it cannot be opened.
    const std::string folder = images.path();
    const PtyRun run = runOnPty(work.path(), "ja_JP.UTF-8", folder);
    EXPECT_EQ(run.terminal,
              OPEN_FAILED_UTF8 + "\r\n" + folder + ": ファイルではなくフォルダーです\r\n");
    EXPECT_EQ(run.status, 1);

    // The lines of a run: an output that cannot be written, in Japanese.
    ASSERT_EQ(::mkdir(work.file("PROG").c_str(), 0755), 0);
    const PtyRun cut =
        runOnPty(work.path(), "ja_JP.UTF-8", image(buildImage({productDisk('A', 74)})));
    std::string lines;
    for (const std::string& name : cutNames()) {
        lines += "取り出し中 ... " + name + "\r\n";
        if (name == "PROG") {
            lines += "PROG を書き込めません: ファイルではなくフォルダーです\r\n";
        }
    }
    EXPECT_EQ(cut.terminal, "Disk A" + RECOGNISED_UTF8 + "\r\n" + lines);
    EXPECT_EQ(cut.status, 1);

    const PtyRun help = runOnPty(work.path(), "ja_JP.UTF-8", "--help");
    const std::string program = nativeToolPath();
    EXPECT_EQ(help.terminal.substr(0, help.terminal.find("\r\n\r\n")),
              "使い方: " + program + " イメージ\r\n        " + program + " --help | --version");
    EXPECT_NE(help.terminal.find("./--help と指定してください。"), std::string::npos);
    EXPECT_EQ(help.status, 0);
}

// The text in a character set, as iconv gives it; empty where it cannot.
std::string inCharacterSet(const std::string& text, const char* codeset)
{
    iconv_t converter = ::iconv_open(codeset, "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) { // NOLINT(performance-no-int-to-ptr)
        return "";
    }
    std::string out(text.size() * 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* next = out.data();
    size_t outLeft = out.size();
    const bool converted =
        ::iconv(converter, &in, &inLeft, &next, &outLeft) != static_cast<size_t>(-1);
    ::iconv_close(converter);
    out.resize(converted ? out.size() - outLeft : 0);
    return out;
}

// A Japanese locale of another character set than UTF-8 gets the tool's own
// words in that set, as it gets the messages; one whose set is unknown (no
// character set in its name, and not installed) gets them in English.
TEST_F(TerminalTest, JapaneseWordsInTheTerminalsCharacterSet)
{
    const std::string program = nativeToolPath();
    std::string helpJa = "使い方: ";
    helpJa += program;
    helpJa += " イメージ\n        ";
    helpJa += program;
    helpJa += " --help | --version";
    const std::string folder = images.path();
    const std::string openFailedJa =
        OPEN_FAILED_UTF8 + "\n" + folder + ": ファイルではなくフォルダーです\n";
    for (const char* locale : {"ja_JP.eucJP", "ja_JP.SJIS"}) {
        SCOPED_TRACE(locale);
        const char* codeset =
            std::string(locale).find("SJIS") != std::string::npos ? "SHIFT_JIS" : "EUC-JP";
        const PtyRun help = runOnPty(work.path(), locale, "--help");
        EXPECT_EQ(help.terminal.substr(0, help.terminal.find("\r\n\r\n")),
                  onTerminal(inCharacterSet(helpJa, codeset)));
        const PtyRun run = runOnPty(work.path(), locale, folder);
        EXPECT_EQ(run.terminal, onTerminal(inCharacterSet(openFailedJa, codeset)));
    }
    // No character set is known: English, and the message's bytes.
    const PtyRun help = runOnPty(work.path(), "ja_JP", "--help");
    EXPECT_EQ(help.terminal.substr(0, help.terminal.find("\r\n")), "Usage: " + program + " IMAGE");
    const PtyRun run = runOnPty(work.path(), "ja_JP", folder);
    EXPECT_EQ(run.terminal,
              OPEN_FAILED_SJIS + "\r\ncannot open " + folder + ": Is a directory\r\n");
}

TEST_F(TerminalTest, RedirectedErrorKeepsTheBytesBesideATerminal)
{
    const std::string errPath = images.file("stderr");
    const PtyRun run =
        runOnPty(work.path(), "C.UTF-8",
                 image(buildImage({productDisk('A', 74), productDisk('B')})), errPath);
    EXPECT_EQ(run.terminal, onTerminal(cuttingLines()));
    EXPECT_EQ(run.err, "Disk A" + RECOGNISED_SJIS + "\nDisk B" + RECOGNISED_SJIS + "\n");
    EXPECT_EQ(run.status, 0);

    const PtyRun missing = runOnPty(work.path(), "C.UTF-8", images.file("missing.d88"), errPath);
    EXPECT_EQ(missing.terminal, "");
    EXPECT_EQ(missing.err, OPEN_FAILED_SJIS + "\n");
    EXPECT_EQ(missing.status, 1);
}

// A locale that is named but not installed (usual in containers) still says
// by its name what the terminal shows.
TEST_F(TerminalTest, LocaleNamedButNotInstalledGivesItsCharacterSet)
{
    const std::string openFailedEucJp =
        "\xA5\xD5\xA5\xA1\xA5\xA4\xA5\xEB\xA4\xF2\xA5\xAA\xA1\xBC\xA5"
        "\xD7\xA5\xF3\xA4\xC7\xA4\xAD\xA4\xDE\xA4\xBB\xA4\xF3.";
    struct Case {
        const char* locale;
        std::string terminal;
    };
    const Case cases[] = {
        {"xx_XX.UTF-8", OPEN_FAILED_UTF8},
        {"xx_XX.utf8", OPEN_FAILED_UTF8},
        {"xx_XX.UTF-8@euro", OPEN_FAILED_UTF8},
        {"xx_XX.eucJP", openFailedEucJp},
        {"xx_XX.SJIS", OPEN_FAILED_SJIS},
        // No character set in the name: the bytes go out.
        {"xx_XX", OPEN_FAILED_SJIS},
    };
    const std::string missing = images.file("missing.d88");
    // The reason line that follows is English: no language is named.
    const std::string reason = "cannot open " + missing + ": No such file or directory\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(runOnPty(work.path(), c.locale, missing).terminal, c.terminal + "\r\n" + reason);
    }
}

} // namespace
