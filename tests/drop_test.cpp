// The drop onto the tool, run in this process on this system's side of the
// platform: which folder each image gets, which files go into it, which are
// never written, and what the window is told, byte for byte.
#include "drop.h"
#include "image_builder.h"
#include "messages.h"
#include "output_folder.h"
#include "tell.h"
#include "temp_dir.h"
#include "tool_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace d88test;

namespace {

struct DropResult {
    int status = -1;
    std::string out;
    std::string err;
};

std::string readText(const std::string& path)
{
    const Bytes bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
}

// Drops the paths, in the language of the locale, with the window's two
// streams kept apart in files.
DropResult drop(const std::vector<std::string>& paths, const char* locale = "C")
{
    (void)::setenv("LC_ALL", locale, 1);
    chooseUserLanguage();
    const TempDir streams;
    const std::string outPath = streams.file("out");
    const std::string errPath = streams.file("err");
    std::fflush(stdout);
    const int savedOut = ::dup(1);
    const int savedErr = ::dup(2);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<std::string> copies = paths;
    std::vector<char*> arguments(copies.size() + 1, nullptr);
    std::transform(copies.begin(), copies.end(), arguments.begin(),
                   [](std::string& p) { return p.data(); });
    DropResult result;
    result.status = dropImages(static_cast<int>(paths.size()), arguments.data());
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    for (const int fd : {out, err, savedOut, savedErr}) {
        ::close(fd);
    }
    (void)::unsetenv("LC_ALL");
    result.out = readText(outPath);
    result.err = readText(errPath);
    return result;
}

Bytes sampleImage()
{
    return buildImage({productDisk('A', 74), productDisk('B')});
}

// Disk A without the first sector of MUS05 (track 67 R9): twelve files.
Bytes imageWithoutMus05()
{
    Disk disk = productDisk('A', 74);
    auto& records = disk.tracks[67];
    records.erase(std::find_if(records.begin(), records.end(),
                               [](const SectorRecord& record) { return record.r == 9; }));
    return buildImage({disk});
}

// The sample's lines on standard output: the path, the cutting lines, the
// count. On standard error, the recognised disks.
std::string sampleOut(const std::string& image, const std::string& folder)
{
    return image + "\n" + cuttingLines() + "13 files cut into " + folder + "\n";
}
const std::string SAMPLE_ERR = recognised('A') + recognised('B');

std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const ExpectedFile& file : expectedFiles()) {
        if (::access((folder + "/" + file.name).c_str(), F_OK) == 0) {
            names.push_back(file.name);
        }
    }
    return names;
}

void expectCut(const std::string& folder, const std::vector<std::string>& names = outputNames())
{
    EXPECT_EQ(entriesOf(folder), names) << folder;
    for (const std::string& name : names) {
        std::string path = folder;
        path += '/';
        path += name;
        EXPECT_EQ(readFile(path), expectedFile(name)) << path;
    }
}

TEST(DropFolder, EachImageAFolderOfItsOwnNamedAsWindowsKeepsIt)
{
    struct Case {
        const char* image;
        int choice;
        const char* folder;
    };
    const Case cases[] = {
        {"C:\\Games\\game.d88", 1, "C:\\Games\\game"},
        {"C:\\Games\\game.d88", 2, "C:\\Games\\game (2)"},
        {"C:\\Games\\game..d88", 1, "C:\\Games\\game"},
        {"C:\\Games\\game .d88", 1, "C:\\Games\\game"},
        {"C:\\Games\\game. . .d88", 3, "C:\\Games\\game (3)"},
        {"C:\\Games\\..d88", 1, "C:\\Games\\..d88_files"},
        {"C:\\Games\\CON.d88", 1, "C:\\Games\\CON_files"},
        {"C:\\Games\\nul.D88", 1, "C:\\Games\\nul_files"},
        {"C:\\Games\\aux", 1, "C:\\Games\\aux_files"},
        {"C:\\Games\\COM1.x.d88", 1, "C:\\Games\\COM1_files.x"},
        {"C:\\Games\\lpt9 .a.d88", 2, "C:\\Games\\lpt9 _files.a (2)"},
        {"/d/conic.d88", 1, "/d/conic"},
        {"/d/COM10.d88", 1, "/d/COM10"},
        {"/d/COMA.d88", 1, "/d/COMA"},
    };
    for (const Case& c : cases) {
        char out[64];
        ASSERT_TRUE(outputFolderChoice(c.image, c.choice, out, sizeof out)) << c.image;
        EXPECT_STREQ(out, c.folder) << c.image;
    }
    char small[12];
    EXPECT_FALSE(outputFolderChoice("/d/CON.d88", 1, small, sizeof small)); // "/d/CON_files"
    EXPECT_FALSE(outputFolderChoice("/d/x.d88", 0, small, sizeof small));
}

TEST(DropTest, ImagesOfOneNameGetFoldersOfTheirOwn)
{
    const TempDir dir;
    for (const char* name : {"x.d88", "x.d77", "x..d88"}) {
        writeFile(dir.file(name), sampleImage());
    }
    const DropResult r = drop({dir.file("x.d88"), dir.file("x.d77"), dir.file("x..d88")});
    EXPECT_EQ(r.out, sampleOut(dir.file("x.d88"), dir.file("x")) + "\n" +
                         sampleOut(dir.file("x.d77"), dir.file("x (2)")) + "\n" +
                         sampleOut(dir.file("x..d88"), dir.file("x (3)")) + "\n" +
                         "3 images, all cut\n");
    EXPECT_EQ(r.err, SAMPLE_ERR + SAMPLE_ERR + SAMPLE_ERR);
    EXPECT_EQ(r.status, 0);
    for (const char* folder : {"x", "x (2)", "x (3)"}) {
        expectCut(dir.file(folder));
    }
    EXPECT_EQ(dir.list(),
              (std::vector<std::string>{"x", "x (2)", "x (3)", "x..d88", "x.d77", "x.d88"}));
}

TEST(DropTest, AFolderFromAnEarlierDropIsCutIntoAgain)
{
    const TempDir dir;
    writeFile(dir.file("x.d88"), sampleImage());
    ASSERT_EQ(drop({dir.file("x.d88")}).status, 0);
    const DropResult r = drop({dir.file("x.d88")});
    EXPECT_EQ(r.out, sampleOut(dir.file("x.d88"), dir.file("x")));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"x", "x.d88"}));
}

TEST(DropTest, NoDroppedImageIsEverWrittenOver)
{
    // game/PROG is itself an image, dropped with game.d88, whose PROG would
    // go there: it is refused, and cut into a folder of its own.
    const TempDir dir;
    writeFile(dir.file("game.d88"), sampleImage());
    ASSERT_EQ(::mkdir(dir.file("game").c_str(), 0777), 0);
    const Bytes inner = imageWithoutMus05();
    writeFile(dir.file("game/PROG"), inner);
    const DropResult r = drop({dir.file("game.d88"), dir.file("game/PROG")});
    EXPECT_EQ(readFile(dir.file("game/PROG")), inner);
    const std::vector<std::string> others = namesWithout("PROG");
    const std::vector<std::string> inInner = namesWithout("MUS05");
    EXPECT_EQ(r.out, dir.file("game.d88") + "\n" + cuttingLines() + "12 files cut into " +
                         dir.file("game") + "; 1 could not be written (see above)\n" +
                         "PROG was not cut: it could not be written (see above)\n" +
                         dir.file("game") + " still holds an older PROG, not from this image\n" +
                         "\n" + dir.file("game/PROG") + "\n" + cuttingLines(inInner) +
                         "12 files cut into " + dir.file("game/PROG_files") + "\n" +
                         "MUS05 was not cut: it could not be read from disk A\n" + "\n" +
                         "2 images: 0 cut, 2 not (or not in full):\n" + "  " +
                         dir.file("game.d88") + "\n" + "  " + dir.file("game/PROG") + "\n");
    EXPECT_EQ(r.err, recognised('A') + "cannot write PROG: it is another of the images given\n" +
                         recognised('B') + recognised('A'));
    EXPECT_EQ(r.status, 1);
    expectCut(dir.file("game/PROG_files"), inInner);
    for (const std::string& name : others) {
        EXPECT_EQ(readFile(dir.file("game/" + name)), expectedFile(name)) << name;
    }
}

TEST(DropTest, EveryFileNotCutIsNamedAndAnOlderOneIsTold)
{
    const TempDir dir;
    writeFile(dir.file("x.d88"), imageWithoutMus05());
    ASSERT_EQ(::mkdir(dir.file("x").c_str(), 0777), 0);
    writeFile(dir.file("x/MUS05"), Bytes{'o', 'l', 'd'});
    const std::vector<std::string> cut = namesWithout("MUS05");
    struct Case {
        const char* locale;
        std::string tail;
    };
    const Case cases[] = {
        {"C", "12 files cut into " + dir.file("x") + "\n" +
                  "MUS05 was not cut: it could not be read from disk A\n" + dir.file("x") +
                  " still holds an older MUS05, not from this image\n"},
        {"ja_JP.UTF-8", dir.file("x") + " に 12 個のファイルを取り出しました。\n" +
                            "MUS05 は取り出していません: ディスク A から読み出せませんでした。\n" +
                            dir.file("x") +
                            " の MUS05 は以前からある古いファイルで、このイメージのものでは"
                            "ありません。\n"},
    };
    for (const Case& c : cases) {
        const DropResult r = drop({dir.file("x.d88")}, c.locale);
        EXPECT_EQ(r.out, dir.file("x.d88") + "\n" + cuttingLines(cut) + c.tail) << c.locale;
        EXPECT_EQ(r.err, recognised('A'));
        EXPECT_EQ(r.status, 0);
        for (const std::string& name : cut) {
            EXPECT_EQ(readFile(dir.file("x/" + name)), expectedFile(name)) << name;
        }
        EXPECT_EQ(readFile(dir.file("x/MUS05")), (Bytes{'o', 'l', 'd'}));
    }
}

TEST(DropTest, AFolderMadeForNothingIsRemovedAndOneFromBeforeIsKept)
{
    // Disk A with track 0 alone: recognised, no file to cut.
    const TempDir dir;
    writeFile(dir.file("empty.d88"), buildImage({productDisk('A')}));
    writeFile(dir.file("old.d88"), buildImage({productDisk('A')}));
    ASSERT_EQ(::mkdir(dir.file("old").c_str(), 0777), 0);
    const DropResult r = drop({dir.file("empty.d88"), dir.file("old.d88")});
    EXPECT_EQ(r.out,
              dir.file("empty.d88") + "\n" + "none of the files could be read from disk A of " +
                  dir.file("empty.d88") + ": nothing was cut\n" + "\n" + dir.file("old.d88") +
                  "\n" + "none of the files could be read from disk A of " + dir.file("old.d88") +
                  ": nothing was cut\n" + "\n" + "2 images: 0 cut, 2 not (or not in full):\n" +
                  "  " + dir.file("empty.d88") + "\n" + "  " + dir.file("old.d88") + "\n");
    EXPECT_EQ(r.err, recognised('A') + recognised('A'));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"empty.d88", "old", "old.d88"}));
}

TEST(DropTest, ADroppedFolderGivesEveryImageInItAndBelow)
{
    const TempDir dir;
    const std::string top = dir.file("disks");
    for (const char* folder : {"disks", "disks/b", "disks/b/c", "disks/a.d88"}) {
        ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0777), 0);
    }
    writeFile(top + "/one.D88", sampleImage());
    writeFile(top + "/notes.txt", Bytes{'n'});
    writeFile(top + "/b/two.d77", sampleImage());
    writeFile(top + "/b/c/three.88d", sampleImage());
    writeFile(top + "/b/c/four.d88", Bytes{'x'});
    ASSERT_EQ(::symlink(top.c_str(), (top + "/b/loop").c_str()), 0);
    const DropResult r = drop({top});
    EXPECT_EQ(r.out,
              sampleOut(top + "/one.D88", top + "/one") + "\n" +
                  sampleOut(top + "/b/two.d77", top + "/b/two") + "\n" + top + "/b/c/four.d88\n" +
                  top + "/b/c/four.d88 is not a D88 image: nothing was cut\n" + "\n" +
                  sampleOut(top + "/b/c/three.88d", top + "/b/c/three") + "\n" +
                  "4 images: 3 cut, 1 not (or not in full):\n" + "  " + top + "/b/c/four.d88\n");
    EXPECT_EQ(r.status, 0);
    for (const char* folder : {"disks/one", "disks/b/two", "disks/b/c/three"}) {
        expectCut(dir.file(folder));
    }
}

TEST(DropTest, WhatIsNoImageToCut)
{
    const TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("nothing").c_str(), 0777), 0);
    writeFile(dir.file("x.d88"), sampleImage());
    struct Case {
        std::vector<std::string> paths;
        const char* locale;
        std::string out;
        std::string err;
        int status;
    };
    const std::string x = dir.file("x.d88");
    const Case cases[] = {
        {{"/dev/null"},
         "C",
         "/dev/null\n/dev/null is a device, not a file: nothing was cut\n",
         "",
         1},
        {{dir.file("nothing")},
         "C",
         dir.file("nothing") + "\n" + dir.file("nothing") +
             " holds no D88 image (.d88, .d77, .88d): nothing was cut\n",
         "",
         0},
        {{dir.file("nothing")},
         "ja_JP.UTF-8",
         dir.file("nothing") + "\n" + dir.file("nothing") +
             " には D88 イメージ (.d88、.d77、.88d) がありません。何も取り出していません。\n",
         "",
         0},
        {{dir.file("missing.d88")}, "C", dir.file("missing.d88") + "\n", OPEN_FAILED, 1},
        {{x, x},
         "C",
         sampleOut(x, dir.file("x")) + "\n" + x + "\n" + x +
             " is the same file as an image before it: it is cut once\n" + "\n" + "1 image, cut\n",
         SAMPLE_ERR,
         0},
    };
    for (const Case& c : cases) {
        const DropResult r = drop(c.paths, c.locale);
        EXPECT_EQ(r.out, c.out) << c.paths[0];
        EXPECT_EQ(r.err, c.err) << c.paths[0];
        EXPECT_EQ(r.status, c.status) << c.paths[0];
    }
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"nothing", "x", "x.d88"}));
}

TEST(DropTest, ARelativePathIsTakenFromTheFolderTheToolStartedIn)
{
    const TempDir dir;
    writeFile(dir.file("x.d88"), sampleImage());
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    const DropResult r = drop({"x.d88"});
    ASSERT_EQ(::chdir(before), 0);
    EXPECT_EQ(r.out, sampleOut(dir.file("x.d88"), dir.file("x")));
    expectCut(dir.file("x"));
}

} // namespace
