// Images whose names or folders are not plain ASCII, or whose path is longer
// than Windows' old 260-character limit: the tool must open exactly the file
// named, and never write over it through another name. On Windows these are
// the names a Japanese user's files have; under Wine the suite runs them in
// more than one locale.
#include "messages.h"
#include "product_files.h"
#include "test_support.h"
#include "tool_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace d88test;

namespace {

// Makes each folder of a relative path below base; returns the last one.
std::string makeFolders(const std::string& base, const std::vector<std::string>& folders)
{
    std::string path = base;
    for (const std::string& folder : folders) {
        path += "/" + folder;
        if (::mkdir(path.c_str(), 0755) != 0) {
            ADD_FAILURE() << "cannot make " << path;
        }
    }
    return path;
}

// Folders enough to take an image's path past 260 characters.
std::vector<std::string> longFolders()
{
    std::vector<std::string> folders(5,
                                     "a-folder-with-a-long-name-to-take-the-path-past-the-limit");
    return folders;
}

class NamesTest : public ::testing::Test {
protected:
    static void expectRun(const RunResult& result, const std::string& out, const std::string& err,
                          int status)
    {
        EXPECT_TRUE(sameBytes(consoleText(out), result.out)) << "stdout";
        EXPECT_TRUE(sameBytes(consoleText(err), result.err)) << "stderr";
        EXPECT_EQ(result.status, status);
    }

    // The files cut into dir, each with its bytes; skip is left out.
    static void expectCut(const std::string& dir, const std::string& skip = "")
    {
        for (const std::string& name : namesWithout(skip)) {
            const std::string path = std::string(dir).append("/").append(name);
            // A missing file fails its case and lets the next cases run.
            if (::access(path.c_str(), F_OK) != 0) {
                ADD_FAILURE() << name << " was not cut";
                continue;
            }
            EXPECT_TRUE(sameBytes(cutFile(name), readFile(path))) << name;
        }
    }

    const Bytes diskA = buildImage({productDisk('A', 74)});
    TempDir base;
};

TEST_F(NamesTest, ImageOfAnyNameIsOpenedAndCut)
{
    struct Case {
        const char* what;
        std::vector<std::string> folders; // where the image lies, below a temporary folder
        std::string name;
        bool absolute; // given by absolute path from another folder, else by name in its own
    };
    const std::vector<Case> cases = {
        {"Japanese name", {}, "ゲーム.d88", false},
        {"Korean name", {}, "게임.d88", false},
        {"emoji outside the Basic Multilingual Plane", {}, "🎮.d88", false},
        {"Japanese folder by absolute path", {"ディスク"}, "ゲーム.d88", true},
        {"path over 260 characters", longFolders(), "image.d88", true},
        {"Japanese name at the end of a long path", longFolders(), "ゲーム.d88", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir top;
        const std::string folder = makeFolders(top.path(), c.folders);
        const std::string image = folder + "/" + c.name;
        writeFile(image, diskA);
        if (c.folders == longFolders()) {
            ASSERT_GT(image.size(), 260u);
        }

        TempDir elsewhere;
        const std::string cwd = c.absolute ? elsewhere.path() : folder;
        const RunResult result = runTool(cwd, {c.absolute ? toolSidePath(image) : c.name});
        expectRun(result, cuttingLines(), recognised('A'), 0);
        expectCut(cwd);
        EXPECT_TRUE(sameBytes(diskA, readFile(image))) << "the image is unchanged";
    }
}

TEST_F(NamesTest, CutsIntoAFolderDeeperThan260Characters)
{
    if (underWine()) {
        // Wine 8 cuts such a folder short and starts the program in
        // C:\windows instead ("could not open working directory").
        GTEST_SKIP() << "Wine cannot start a program in a folder deeper than 260 characters";
    }
    const std::string folder = makeFolders(base.path(), longFolders());
    const std::vector<std::string>& names = cutNames();
    const auto shortest = std::min_element(
        names.begin(), names.end(),
        [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    ASSERT_GT(folder.size() + 1 + shortest->size(), 260u);
    writeFile(folder + "/image.d88", diskA);
    expectRun(runTool(folder, {"image.d88"}), cuttingLines(), recognised('A'), 0);
    expectCut(folder);
}

// A system that maps names to a narrow code page turns "café" into "cafe"
// and would cut the other image without a word.
TEST_F(NamesTest, AccentedNameIsNotItsUnaccentedTwin)
{
    const Bytes diskB = buildImage({productDisk('B', 74)});
    writeFile(base.file("café.d88"), diskA);
    writeFile(base.file("cafe.d88"), diskB);

    expectRun(runTool(base.path(), {"cafe.d88"}), "", recognised('B'), 0);
    EXPECT_EQ(base.list(), (std::vector<std::string>{"cafe.d88", "café.d88"}));

    expectRun(runTool(base.path(), {"café.d88"}), cuttingLines(), recognised('A'), 0);
    expectCut(base.path());
    EXPECT_TRUE(sameBytes(diskA, readFile(base.file("café.d88"))));
    EXPECT_TRUE(sameBytes(diskB, readFile(base.file("cafe.d88"))));
}

TEST_F(NamesTest, AccentedNameDoesNotFallBackToItsTwin)
{
    // The twin alone: "café.d88" must not fall back to it.
    writeFile(base.file("cafe.d88"), diskA);
    expectRun(runTool(base.path(), {"café.d88"}), "", OPEN_FAILED, 1);
    EXPECT_EQ(base.list(), std::vector<std::string>{"cafe.d88"});
}

// The image reached as PROG under a non-ASCII name is never written over.
TEST_F(NamesTest, NeverWritesOverANonAsciiImage)
{
    struct Case {
        const char* what;
        std::string image;  // the image's own name in the working folder
        std::string linkAs; // a hard link to it, if any
        bool absolute;      // the image given by absolute path
    };
    const std::vector<Case> cases = {
        {"image named PROG in a Japanese folder, by absolute path", "PROG", "", true},
        {"hard link PROG to a Japanese name", "ゲーム.d88", "PROG", false},
        {"hard link PROG to a Japanese name, by absolute path", "ゲーム.d88", "PROG", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir top;
        const std::string cwd = makeFolders(top.path(), {"出力"});
        const std::string image = cwd + "/" + c.image;
        writeFile(image, diskA);
        if (!c.linkAs.empty()) {
            ASSERT_EQ(::link(image.c_str(), (cwd + "/" + c.linkAs).c_str()), 0);
        }
        const RunResult result = runTool(cwd, {c.absolute ? toolSidePath(image) : c.image});
        expectRun(result, cuttingLines(),
                  recognised('A') + "cannot write PROG: it is the image being read\n", 1);
        EXPECT_TRUE(sameBytes(diskA, readFile(image))) << "the image is unchanged";
        expectCut(cwd, "PROG");
    }
}

} // namespace
