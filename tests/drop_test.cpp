// The drop onto the tool, run in this process on this system's side of the
// platform: a drop writes only into a folder that it has just made, each
// image's own, and never into anything that was there before; what each
// image gave is told, byte for byte, in the words of the catalogues. Every
// system call of a drop is failed in turn too (fault_calls.h).
#include "catalogue.h"
#include "drop.h"
#include "fault_calls.h"
#include "image_builder.h"
#include "messages.h"
#include "output_folder.h"
#include "product.h"
#include "product_files.h"
#include "reserved_names.h"
#include "tell.h"
#include "temp_dir.h"
#include "tool_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace d88test;
namespace fs = std::filesystem;

namespace {

// What one run of drop() gave, filled in there and compared whole by the tests. A status still at
// -1 means dropImages has not returned a value into it. When both streams went to one file, err
// stays empty and out holds both; calls stays empty unless a CallFault was passed.
struct DropResult {
    int status = -1;
    std::string out;
    std::string err;
    std::map<std::string, int> calls; // those of the drop, when watched
};

// Builds the string from the range of bytes rather than from a C string, so a zero byte in the
// output would not end the text early and hide what follows it.
std::string readText(const std::string& path)
{
    const Bytes bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
}

// Drops the paths, in the language of the locale, with the window's two
// streams kept apart in files; or, together, in one file in the order a
// console shows them (out then holds both).
DropResult drop(const std::vector<std::string>& paths, const char* locale = "C",
                bool together = false, const CallFault* fault = nullptr)
{
    (void)::setenv("LC_ALL", locale, 1);
    // LC_ALL has to be set before this call, or the locale argument would have no effect on the
    // language the drop speaks.
    chooseUserLanguage();
    const TempDir streams;
    const std::string outPath = streams.file("out");
    const std::string errPath = together ? outPath : streams.file("err");
    // Text still held in the buffer of stdout belongs to the test's own output. Without this flush
    // it would be written later, once descriptor 1 points at the capture file, and be taken for
    // words of the drop.
    std::fflush(stdout);
    // A stdout redirected to a file may hold its text back while stderr writes at once. With no
    // buffer, each write reaches the shared file when it is made, which keeps the order that
    // sectionsOf relies on to find a reason beside its image.
    if (together) {
        (void)std::setvbuf(stdout, nullptr, _IONBF, 0);
    }
    // These copies keep the test's real output reachable while 1 and 2 point at the capture files;
    // the dup2 calls after the drop put them back.
    const int savedOut = ::dup(1);
    const int savedErr = ::dup(2);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Duplicating out makes the two descriptors share one file offset, so each stream goes on
    // where the other stopped. Opening the same path twice would give two offsets, both starting
    // at 0, and the streams would overwrite each other.
    const int err = together
                        ? ::dup(out)
                        : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // The argument array takes pointers to writable characters, and paths is const. The copies own
    // that text and must outlive the call of dropImages.
    std::vector<std::string> copies = paths;
    // One place more than there are paths: the transform fills the first ones, and the last stays
    // null, which ends the array as argv is ended.
    std::vector<char*> arguments(copies.size() + 1, nullptr);
    std::transform(copies.begin(), copies.end(), arguments.begin(),
                   [](std::string& p) { return p.data(); });
    DropResult result;
    // Only the drop's own calls are watched, not the test's.
    if (fault != nullptr) {
        // Watching starts after the capture files are opened and the descriptors moved, so call
        // number 1 of a kind is the first that the drop makes.
        watchCalls(*fault);
    }
    result.status = dropImages(static_cast<int>(paths.size()), arguments.data());
    if (fault != nullptr) {
        // The counts are taken before the flush, dup2 and close calls below, which are the test's
        // own work.
        result.calls = callsSeen();
    }
    // Both streams are emptied while 1 and 2 still point at the capture files. After the dup2
    // calls any text left in a buffer would go to the test's real output and be missing from the
    // result.
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    // After dup2, descriptors 1 and 2 hold the real streams by themselves, so all four numbers can
    // go. Leaving them open would use up four descriptors at each drop, and the fault tests run a
    // great many.
    for (const int fd : {out, err, savedOut, savedErr}) {
        ::close(fd);
    }
    if (together) {
        (void)std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    }
    (void)::unsetenv("LC_ALL");
    // The files are read while streams is still in scope, and the result takes copies of their
    // text, so nothing in it refers to the folder afterwards.
    result.out = readText(outPath);
    result.err = together ? std::string() : readText(errPath);
    return result;
}

// The files of disk A, in the order cut, from the product's table
// (product_files.h); their bytes come from the tests' own oracle
// (tool_output.h).
const std::vector<std::string>& fileNames()
{
    return cutNames();
}

// The names of the entries of a folder, in name order.
std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> held;
    std::transform(
        fs::directory_iterator(folder), fs::directory_iterator(), std::back_inserter(held),
        [](const fs::directory_entry& entry) { return entry.path().filename().string(); });
    // A directory_iterator gives entries in no specified order, so the list is sorted before
    // anything is compared with it.
    std::sort(held.begin(), held.end());
    return held;
}

std::vector<std::string> namesBut(const std::string& name)
{
    return namesWithout(name, fileNames());
}

// A sentence of the catalogue, its placeholders filled.
std::string words(Message message, int64_t count, std::initializer_list<MessageArgument> arguments,
                  const Catalogue& language = defaultCatalogue())
{
    // The count goes to messageText alone. The number a reader sees has to be passed again among
    // the arguments, as filesCut does; messages that have no count are asked for with 0.
    const char* text = messageText(language, message, count);
    char out[4096];
    const size_t length = formatMessage(out, sizeof out, text, arguments.begin(), arguments.size());
    // formatMessage may report a length beyond the buffer. The cap of 4095 leaves out the place of
    // the terminator and keeps the string from reading past out.
    return {out, std::min(length, sizeof out - 1)};
}

// Turns an errno value into the catalogue's words, as expected in the messages on standard output.
// The "cannot write" and "cannot remove" lines on standard error are instead expected with the
// text of strerror.
std::string reasonWords(int error, const Catalogue& language = defaultCatalogue())
{
    return messageText(language, reasonMessage(error));
}

std::string number(int64_t n)
{
    return std::to_string(n);
}

// Gives a reference, and the test of two disks A compares its address to tell which language it is
// in. languageOf therefore has to give the same object for "ja" at every call.
const Catalogue& japanese()
{
    return languageOf("ja");
}

std::string filesCut(const std::string& folder, int64_t count = CUT_FILE_COUNT,
                     const Catalogue& language = defaultCatalogue())
{
    // The strings behind c_str() are temporaries that live to the end of the full expression. That
    // covers the call of words, which copies their text into its result; an argument list kept in
    // a variable would be left with dangling pointers.
    return words(Message::FilesCut, count,
                 {{"count", number(count).c_str()}, {"folder", folder.c_str()}}, language);
}

Bytes sampleImage()
{
    // Disk A is the one that gives files. Disk B adds a line for its recognition but no cutting
    // line, so an image with both shows that a second disk leaves the files of the first as they
    // are.
    return buildImage({productDisk('A', 74), productDisk('B')});
}

// Disk A without the first sector of MUS05 (track 67 R9): twelve files.
Bytes imageWithoutMus05()
{
    Disk disk = productDisk('A', 74);
    auto& records = disk.tracks[67];
    // Track 67 must hold a record with r equal to 9: if there were none, find_if would give end(),
    // which erase may not take. The image has no disk B, so its bytes differ from those of
    // sampleImage and a mix-up of the two shows.
    records.erase(std::find_if(records.begin(), records.end(),
                               [](const SectorRecord& record) { return record.r == 9; }));
    return buildImage({disk});
}

// The sample's lines on standard output: the path, the cutting lines, the
// count. On standard error, the recognised disks.
std::string sampleOut(const std::string& image, const std::string& folder)
{
    // One image's item in the window. Tests join several items with an added "\n", which makes the
    // empty line between them; sectionsOf cuts the window at those empty lines.
    return image + "\n" + cuttingLines(fileNames()) + filesCut(folder);
}
const std::string SAMPLE_ERR = recognised('A') + recognised('B');

// Expected when more than one path was given or a folder held several images; the drops of a
// single image are expected without it. An image given twice counts once, so that {x, x} ends with
// summaryAllCut(1).
std::string summaryAllCut(int64_t images)
{
    return "\n" + words(Message::SummaryAllCut, images, {{"count", number(images).c_str()}});
}

// The number cut is derived from the list: 5 items with one of them not cut give count 5, cut 4
// and failed 1. Folders that gave no image or could not be entered are counted and listed like
// images.
std::string summaryNotCut(int64_t images, const std::vector<std::string>& notCut)
{
    std::string text =
        "\n" + words(Message::SummarySomeNotCut, images,
                     {{"count", number(images).c_str()},
                      {"cut", number(images - static_cast<int64_t>(notCut.size())).c_str()},
                      {"failed", number(static_cast<int64_t>(notCut.size())).c_str()}});
    // The two spaces before each name are the mark by which listedNotCut finds these lines again.
    for (const std::string& image : notCut) {
        text += "  " + image + "\n";
    }
    return text;
}

// The folder holds exactly these files of the product, each with its bytes.
void expectCut(const std::string& folder, const std::vector<std::string>& names = fileNames(),
               const std::vector<std::string>& others = {})
{
    const std::vector<std::string> held = entriesOf(folder);
    std::vector<std::string> wanted = names;
    // The names in others must be present too, but the loop below compares bytes for names alone.
    // This lets a test accept a file that the drop did not write, such as a MUS03 linked to
    // another image.
    wanted.insert(wanted.end(), others.begin(), others.end());
    // names comes in the order cut, while entriesOf gives name order; unsorted, the two would
    // differ even with the right files.
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(held, wanted) << folder;
    for (const std::string& name : names) {
        std::string path = folder;
        path += '/';
        path += name;
        EXPECT_EQ(readFile(path), expectedFile(name)) << path;
    }
}

// Everything under a folder, as it stands: each entry's kind, identity,
// bytes and link target, to tell that nothing that was there changed.
struct EntryState {
    fs::file_type type = fs::file_type::none;
    // The inode tells a file left alone from one that was removed and made again with the same
    // bytes, which a comparison of contents would let pass.
    ino_t inode = 0;
    Bytes bytes;
    std::string target;
    // Two states are equal when all four fields are. The bytes are filled for regular files and
    // the target for links, so for a folder the type and the inode decide.
    bool operator==(const EntryState& o) const
    {
        return type == o.type && inode == o.inode && bytes == o.bytes && target == o.target;
    }
};

std::map<std::string, EntryState> treeOf(const std::string& root)
{
    std::map<std::string, EntryState> tree;
    // By default this iterator does not go into folders reached through a symbolic link, so a link
    // back to a folder above it cannot make the walk endless.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path& path = it->path();
        // lstat gives the inode of a link itself, where stat would give that of what it points to,
        // or fail on a dangling link. symlink_status below reads the type in the same way.
        struct stat info {};
        (void)::lstat(path.c_str(), &info);
        EntryState state{it->symlink_status().type(), info.st_ino, {}, {}};
        if (state.type == fs::file_type::regular) {
            state.bytes = readFile(path.string());
        } else if (state.type == fs::file_type::symlink) {
            state.target = fs::read_symlink(path).string();
        }
        tree[fs::relative(path, root).string()] = state;
    }
    return tree;
}

// What is new under root since before: the entries that were not there.
std::vector<std::string> newEntries(const std::map<std::string, EntryState>& before,
                                    const std::map<std::string, EntryState>& after)
{
    // Finds additions alone, in name order because the map is sorted. An entry that was changed or
    // removed is not reported here; expectUnchanged looks for those, and a test needs both to
    // account for the whole tree.
    std::vector<std::string> added;
    for (const auto& entry : after) {
        if (before.count(entry.first) == 0) {
            added.push_back(entry.first);
        }
    }
    return added;
}

// Goes through the earlier entries and asks that each is still there and equal. Entries that are
// new in after are passed over, so a drop may add folders without failing this check. Each
// difference is reported by its name, with what added to say which run it was.
void expectUnchanged(const std::map<std::string, EntryState>& before,
                     const std::map<std::string, EntryState>& after, const std::string& what = "")
{
    for (const auto& entry : before) {
        const auto now = after.find(entry.first);
        EXPECT_TRUE(now != after.end() && now->second == entry.second)
            << entry.first << " changed or went " << what;
    }
}

TEST(ReservedNames, EveryNameOfTheListAndNoOther)
{
    struct Case {
        const char* name;
        bool device;
    };
    // The rows fix the rules of the match. Letter case does not count, and neither does what
    // follows the first dot or the spaces before it. COM and LPT need exactly one digit, so COM0
    // is a device and COM10 is not; the characters C2 B9, C2 B2 and C2 B3 count as digits, C2 B4
    // does not. One literal is split before its "0" because a hexadecimal escape would otherwise
    // take that digit in.
    const Case cases[] = {
        {"CON", true},
        {"con", true},
        {"Nul.txt", true},
        {"PRN.d88", true},
        {"aux .x", true},
        {"COM0", true},
        {"com9.d88", true},
        {"LPT5", true},
        {"COM\xC2\xB9", true},
        {"com\xC2\xB2.d88", true},
        {"COM\xC2\xB3", true},
        {"LPT\xC2\xB9", true},
        {"lpt\xC2\xB2.a.b", true},
        {"LPT\xC2\xB3", true},
        {"CONIN$", true},
        {"conout$.d88", true},
        {"CONOUT$ ", true},
        {"COM10", false},
        {"COMA", false},
        {"conic", false},
        {"CONIN", false},
        {"CONOUT", false},
        {"COM\xC2\xB9"
         "0",
         false},
        {"LPT", false},
        {"xCON", false},
        {"COM\xC2\xB4", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isDeviceName(c.name, std::strlen(c.name)), c.device) << c.name;
    }
    // The list is what the build made of the file: each name there is one.
    EXPECT_EQ(RESERVED_NAME_COUNT, 32u);
    // The opposite direction to the table above: each name of the built list has to be found by
    // isDeviceName itself, so an entry that its way of matching cannot reach is noticed.
    for (size_t k = 0; k < RESERVED_NAME_COUNT; ++k) {
        EXPECT_TRUE(isDeviceName(RESERVED_NAMES[k], std::strlen(RESERVED_NAMES[k])))
            << RESERVED_NAMES[k];
    }
}

TEST(DropFolder, EachImageAFolderOfItsOwnNamedAsWindowsKeepsIt)
{
    struct Case {
        const char* image;
        int choice;
        const char* folder;
    };
    // The last extension goes, then the dots and spaces at the end; a choice above 1 adds its
    // number. "game. . .d88" becomes "game. . ", then "game", and choice 3 gives "game (3)". If
    // nothing is left, the whole name gets "_files". For a device name "_files" goes before the
    // first dot, as in "COM1_files.x", since "COM1.x_files" would still name the device.
    const Case cases[] = {
        {"C:\\Games\\game.d88", 1, "C:\\Games\\game"},
        {"C:\\Games\\game.d88", 2, "C:\\Games\\game (2)"},
        {"C:\\Games\\game..d88", 1, "C:\\Games\\game"},
        {"C:\\Games\\game .d88", 1, "C:\\Games\\game"},
        {"C:\\Games\\game. . .d88", 3, "C:\\Games\\game (3)"},
        {"C:\\Games\\..d88", 1, "C:\\Games\\..d88_files"},
        {"C:\\Games\\.d88", 1, "C:\\Games\\.d88_files"},
        {"C:\\Games\\CON.d88", 1, "C:\\Games\\CON_files"},
        {"C:\\Games\\nul.D88", 1, "C:\\Games\\nul_files"},
        {"C:\\Games\\aux", 1, "C:\\Games\\aux_files"},
        {"C:\\Games\\COM1.x.d88", 1, "C:\\Games\\COM1_files.x"},
        {"C:\\Games\\lpt9 .a.d88", 2, "C:\\Games\\lpt9 _files.a (2)"},
        {"C:\\Games\\COM\xC2\xB9.d88", 1, "C:\\Games\\COM\xC2\xB9_files"},
        {"C:\\Games\\conin$.d77", 2, "C:\\Games\\conin$_files (2)"},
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
    // The folder's path has 12 characters and needs a 13th place for the terminator, so a buffer
    // of 12 is refused rather than given a shortened path.
    EXPECT_FALSE(outputFolderChoice("/d/CON.d88", 1, small, sizeof small)); // "/d/CON_files"
    // "/d/x" would fit here, so the refusal comes from the choice: choices are counted from 1.
    EXPECT_FALSE(outputFolderChoice("/d/x.d88", 0, small, sizeof small));
}

TEST(DropFolder, ANamePastTheLimitIsCutShortKeepingItsSuffix)
{
    // 255 bytes is the longest name on this system's side.
    const std::string a(255, 'a');
    // With 251 bytes the suffix " (2)" of 4 fits exactly into 255, so nothing is cut. " (12)" has
    // 5 bytes and costs one b, which leaves 250.
    const std::string b(251, 'b');
    // Three-byte characters are cut whole: 84 of them and "_files" fit.
    std::string kana;
    for (int i = 0; i < 90; ++i) {
        kana += "\xE3\x81\x82";
    }
    struct Case {
        std::string image;
        int choice;
        std::string folder;
    };
    // An image with no extension cannot share its name with a folder, so it gets "_files": 255 - 6
    // leaves 249 letters. The 90 characters of kana make 270 bytes; 83 of them are 249, which with
    // "_files" is 255 again. The suffix is kept whole in each row and the name before it gives
    // way.
    const Case cases[] = {
        {"/d/" + a, 1, "/d/" + std::string(249, 'a') + "_files"},
        {"/d/" + a + ".d88", 1, "/d/" + a},
        {"/d/" + a + ".d88", 2, "/d/" + std::string(251, 'a') + " (2)"},
        {"/d/" + b + ".d88", 2, "/d/" + b + " (2)"},
        {"/d/" + b + ".d88", 12, "/d/" + std::string(250, 'b') + " (12)"},
        {"/d/" + kana, 1, "/d/" + kana.substr(0, size_t{3} * 83) + "_files"},
    };
    for (const Case& c : cases) {
        static char out[1024];
        ASSERT_TRUE(outputFolderChoice(c.image.c_str(), c.choice, out, sizeof out)) << c.choice;
        EXPECT_EQ(out, c.folder) << c.choice;
    }
}

TEST(DropTest, ImagesOfOneNameGetFoldersOfTheirOwn)
{
    const TempDir dir;
    for (const char* name : {"x.d88", "x.d77", "x..d88"}) {
        writeFile(dir.file(name), sampleImage());
    }
    // All three names come down to x. The numbers follow the order of the arguments, as each later
    // image finds the folders that the earlier ones made in this same drop.
    const DropResult r = drop({dir.file("x.d88"), dir.file("x.d77"), dir.file("x..d88")});
    EXPECT_EQ(r.out, sampleOut(dir.file("x.d88"), dir.file("x")) + "\n" +
                         sampleOut(dir.file("x.d77"), dir.file("x (2)")) + "\n" +
                         sampleOut(dir.file("x..d88"), dir.file("x (3)")) + summaryAllCut(3));
    EXPECT_EQ(r.err, SAMPLE_ERR + SAMPLE_ERR + SAMPLE_ERR);
    EXPECT_EQ(r.status, 0);
    for (const char* folder : {"x", "x (2)", "x (3)"}) {
        expectCut(dir.file(folder));
    }
    EXPECT_EQ(dir.list(),
              (std::vector<std::string>{"x", "x (2)", "x (3)", "x..d88", "x.d77", "x.d88"}));
}

TEST(DropTest, ALaterDropMakesANewFolderAndLeavesTheEarlierAsItIs)
{
    // x.d88 and x.d77 together, then x.d77 alone: the folder of the first
    // drop, with a file the user changed since, is never written again.
    const TempDir dir;
    writeFile(dir.file("x.d88"), sampleImage());
    writeFile(dir.file("x.d77"), sampleImage());
    ASSERT_EQ(drop({dir.file("x.d88"), dir.file("x.d77")}).status, 0);
    writeFile(dir.file("x/PROG"), Bytes{'m', 'i', 'n', 'e'});
    // Taken after the user's change, so the four bytes of "mine" are what must still be in x/PROG.
    // With x and "x (2)" both there, the next drop has to take "x (3)".
    const auto before = treeOf(dir.path());
    const DropResult r = drop({dir.file("x.d77")});
    EXPECT_EQ(r.out, sampleOut(dir.file("x.d77"), dir.file("x (3)")));
    EXPECT_EQ(r.status, 0);
    expectUnchanged(before, treeOf(dir.path()));
    expectCut(dir.file("x (3)"));
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"x", "x (2)", "x (3)", "x.d77", "x.d88"}));
}

TEST(DropTest, WhateverHasTheNameTheNextFreeOneIsTaken)
{
    struct Case {
        const char* what;
        // A lambda without captures converts to this plain function pointer. ASSERT_EQ can be used
        // inside because the lambdas return void, but a failure there leaves the lambda and not
        // the test.
        void (*make)(const TempDir& dir);
        const char* folder;
    };
    const Case cases[] = {
        {"a file x", [](const TempDir& d) { writeFile(d.file("x"), Bytes{'f'}); }, "x (2)"},
        {"a dangling link x",
         [](const TempDir& d) { ASSERT_EQ(::symlink("gone", d.file("x").c_str()), 0); }, "x (2)"},
        {"a link x to a folder",
         [](const TempDir& d) {
             ASSERT_EQ(::mkdir(d.file("elsewhere").c_str(), 0777), 0);
             ASSERT_EQ(::symlink(d.file("elsewhere").c_str(), d.file("x").c_str()), 0);
         },
         "x (2)"},
        {"a folder x and a file x (2)",
         [](const TempDir& d) {
             ASSERT_EQ(::mkdir(d.file("x").c_str(), 0777), 0);
             writeFile(d.file("x (2)"), Bytes{'f'});
         },
         "x (3)"},
        {"a folder x whose MUS03 is a second name of another image",
         [](const TempDir& d) {
             writeFile(d.file("other.d88"), imageWithoutMus05());
             ASSERT_EQ(::mkdir(d.file("x").c_str(), 0777), 0);
             ASSERT_EQ(::link(d.file("other.d88").c_str(), d.file("x/MUS03").c_str()), 0);
         },
         "x (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        writeFile(dir.file("x.d88"), sampleImage());
        c.make(dir);
        // Taken once the obstacle is in place, so the obstacle is guarded too. In the last case a
        // write through x/MUS03 would show as changed bytes of other.d88, which is the same file
        // under another name.
        const auto before = treeOf(dir.path());
        const DropResult r = drop({dir.file("x.d88")});
        EXPECT_EQ(r.out, sampleOut(dir.file("x.d88"), dir.file(c.folder)));
        EXPECT_EQ(r.err, SAMPLE_ERR);
        EXPECT_EQ(r.status, 0);
        expectUnchanged(before, treeOf(dir.path()));
        expectCut(dir.file(c.folder));
        // The folder itself and its files are the whole of what a drop may add; a temporary file
        // left behind would raise the number.
        EXPECT_EQ(newEntries(before, treeOf(dir.path())).size(), 1u + CUT_FILE_COUNT);
    }
}

TEST(DropTest, ADroppedFolderBesideItsImagesFoldersIsNeverWrittenInto)
{
    // top holds a.d88 and a folder a with an image PROG.d88 beside a PROG of
    // the user's, which PROG.d88's folder gives way to; d.d88 is dropped
    // with the folder d, which holds the user's PROG and no image.
    const TempDir dir;
    for (const char* folder : {"top", "top/a", "d"}) {
        ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0777), 0);
    }
    writeFile(dir.file("top/a.d88"), sampleImage());
    writeFile(dir.file("top/a/PROG"), Bytes{'m', 'i', 'n', 'e'});
    writeFile(dir.file("top/a/PROG.d88"), sampleImage());
    writeFile(dir.file("d.d88"), sampleImage());
    writeFile(dir.file("d/PROG"), Bytes{'o', 'w', 'n'});
    const auto before = treeOf(dir.path());
    // The items come out in the order given, with a folder's own images before those of its
    // subfolders. The summary counts 4: three images and the folder d, which is an item of its own
    // because it held none.
    const DropResult r = drop({dir.file("top"), dir.file("d.d88"), dir.file("d")});
    EXPECT_EQ(r.out, sampleOut(dir.file("top/a.d88"), dir.file("top/a (2)")) + "\n" +
                         sampleOut(dir.file("top/a/PROG.d88"), dir.file("top/a/PROG (2)")) + "\n" +
                         sampleOut(dir.file("d.d88"), dir.file("d (2)")) + "\n" + dir.file("d") +
                         "\n" +
                         words(Message::FolderHasNoImage, 0, {{"folder", dir.file("d").c_str()}}) +
                         summaryNotCut(4, {dir.file("d")}));
    // A folder without an image is listed as not cut but is no failure, so the status stays 0.
    EXPECT_EQ(r.status, 0);
    expectUnchanged(before, treeOf(dir.path()));
    expectCut(dir.file("top/a (2)"));
    expectCut(dir.file("top/a/PROG (2)"));
    expectCut(dir.file("d (2)"));
}

TEST(DropTest, TwoDisksACountTheirFilesOnceTheLaterReplacingTheEarlier)
{
    // The first disk A's PROG differs: the later one's is what is kept.
    const TempDir dir;
    Disk first = productDisk('A', 74);
    // The sector keeps its length, so the layout of the image is the same and just the contents
    // differ. Had the first disk's file been kept, expectCut would find the 0xEE bytes.
    first.tracks[1][0].data.assign(first.tracks[1][0].data.size(), 0xEE);
    writeFile(dir.file("two.d88"), buildImage({first, productDisk('A', 74)}));
    for (const Catalogue* language : {&defaultCatalogue(), &japanese()}) {
        const std::string image = dir.file("two.d88");
        // The loop drops the same image twice, so the Japanese run finds "two" taken by the first
        // and goes to "two (2)".
        const std::string folder = dir.file(language == &japanese() ? "two (2)" : "two");
        const DropResult r = drop({image}, language == &japanese() ? "ja_JP.UTF-8" : "C");
        // The cutting lines appear once for each disk, but filesCut gives the number of files that
        // are in the folder, not the number of times one was written.
        EXPECT_EQ(r.out, image + "\n" + cuttingLines(fileNames()) + cuttingLines(fileNames()) +
                             filesCut(folder, CUT_FILE_COUNT, *language) +
                             words(Message::LaterDiskAReplaced, 2,
                                   {{"image", image.c_str()}, {"count", "2"}}, *language));
        EXPECT_EQ(r.err, recognised('A') + recognised('A'));
        EXPECT_EQ(r.status, 0);
        expectCut(folder);
    }
}

TEST(DropTest, AFileCutShortIsNamedWithItsBytesAndTheImageIsNotCutInFull)
{
    // MUS05's run stops at track 67 R13: 4 of its 16 sectors.
    const TempDir dir;
    Disk disk = productDisk('A', 74);
    auto& records = disk.tracks[67];
    // MUS05 begins at R 9, so R 9 to 12 are left before the gap. Four sectors of 256 bytes make
    // the 1024 expected below, out of 16 times 256, which is 4096.
    records.erase(std::find_if(records.begin(), records.end(),
                               [](const SectorRecord& record) { return record.r == 13; }));
    writeFile(dir.file("short.d88"), buildImage({disk}));
    writeFile(dir.file("whole.d88"), sampleImage());
    const std::string image = dir.file("short.d88");
    const DropResult r = drop({image, dir.file("whole.d88")});
    // The shortened MUS05 is still among the files counted as cut, since it was written as far as
    // it could be read. The summary nevertheless lists the image as not cut.
    EXPECT_EQ(r.out, image + "\n" + cuttingLines(fileNames()) + filesCut(dir.file("short")) +
                         words(Message::FileCutShort, 0,
                               {{"file", "MUS05"}, {"got", "1024"}, {"length", "4096"}}) +
                         "\n" + sampleOut(dir.file("whole.d88"), dir.file("whole")) +
                         summaryNotCut(2, {image}));
    EXPECT_EQ(r.err,
              recognised('A') + "MUS05: only 1024 of 4096 bytes could be read\n" + SAMPLE_ERR);
    const Bytes whole = expectedFile("MUS05");
    EXPECT_EQ(readFile(dir.file("short/MUS05")), Bytes(whole.begin(), whole.begin() + 1024));
}

TEST(DropTest, EveryFileNotCutIsNamed)
{
    const TempDir dir;
    writeFile(dir.file("x.d88"), imageWithoutMus05());
    const std::vector<std::string> cut = namesBut("MUS05");
    for (const char* locale : {"C", "ja_JP.UTF-8"}) {
        const Catalogue& language = languageOf(locale);
        // The first run leaves x behind, so the second, in Japanese, has to expect "x (2)".
        const std::string folder = dir.file(locale[0] == 'C' ? "x" : "x (2)");
        const DropResult r = drop({dir.file("x.d88")}, locale);
        EXPECT_EQ(r.out, dir.file("x.d88") + "\n" + cuttingLines(cut) +
                             filesCut(folder, CUT_FILE_COUNT - 1, language) +
                             words(Message::FileNotFound, 0, {{"file", "MUS05"}}, language))
            << locale;
        // The lines on standard error are the same in both languages; what the locale changes is
        // the catalogue's text on standard output.
        EXPECT_EQ(r.err, recognised('A'));
        EXPECT_EQ(r.status, 0);
        expectCut(folder, cut);
    }
}

TEST(DropTest, AFolderMadeForNothingIsRemoved)
{
    // Disk A with track 0 alone: recognised, no file to cut.
    const TempDir dir;
    writeFile(dir.file("empty.d88"), buildImage({productDisk('A')}));
    writeFile(dir.file("old.d88"), buildImage({productDisk('A')}));
    // This folder is empty as well, but the drop did not make it. It has to be there at the end,
    // which shows that removal goes by what the drop made and not by what is empty.
    ASSERT_EQ(::mkdir(dir.file("old").c_str(), 0777), 0);
    const DropResult r = drop({dir.file("empty.d88"), dir.file("old.d88")});
    const auto unreadable = [&](const std::string& image) {
        return image + "\n" + words(Message::DiskAUnreadable, 0, {{"image", image.c_str()}});
    };
    EXPECT_EQ(r.out, unreadable(dir.file("empty.d88")) + "\n" + unreadable(dir.file("old.d88")) +
                         summaryNotCut(2, {dir.file("empty.d88"), dir.file("old.d88")}));
    EXPECT_EQ(r.err, recognised('A') + recognised('A'));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"empty.d88", "old", "old.d88"}));
}

TEST(DropTest, ADroppedFolderGivesEveryImageInItAndBelow)
{
    const TempDir dir;
    const std::string top = dir.file("disks");
    // The folder "disks/a.d88" has the name of an image. It holds nothing and must neither be
    // opened as an image nor appear in the window.
    for (const char* folder : {"disks", "disks/b", "disks/b/c", "disks/a.d88"}) {
        ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0777), 0);
    }
    writeFile(top + "/one.D88", sampleImage());
    writeFile(top + "/.d88", sampleImage());
    writeFile(top + "/notes.txt", Bytes{'n'});
    writeFile(top + "/b/two.d77", sampleImage());
    writeFile(top + "/b/c/three.88d", sampleImage());
    writeFile(top + "/b/c/four.d88", Bytes{'x'});
    // The link leads back to the top folder. If the search followed it, the same images would be
    // found again and again, and the exact output below would not match.
    ASSERT_EQ(::symlink(top.c_str(), (top + "/b/loop").c_str()), 0);
    const DropResult r = drop({top});
    const std::string four = top + "/b/c/four.d88";
    // Within a folder its images come first, in name order, and then its subfolders. four.d88 is
    // told as no image because its content is a single byte, though its name fits; notes.txt is
    // passed over without a word. Four images cut and one not make the 5 of the summary.
    EXPECT_EQ(r.out, sampleOut(top + "/.d88", top + "/.d88_files") + "\n" +
                         sampleOut(top + "/one.D88", top + "/one") + "\n" +
                         sampleOut(top + "/b/two.d77", top + "/b/two") + "\n" + four + "\n" +
                         words(Message::NotD88, 0, {{"image", four.c_str()}}) + "\n" +
                         sampleOut(top + "/b/c/three.88d", top + "/b/c/three") +
                         summaryNotCut(5, {four}));
    EXPECT_EQ(r.status, 0);
    for (const char* folder : {"disks/.d88_files", "disks/one", "disks/b/two", "disks/b/c/three"}) {
        expectCut(dir.file(folder));
    }
}

TEST(DropTest, AnImageOfTheLongestNameIsCutIntoAFolderCutShort)
{
    const TempDir dir;
    const std::string name(255, 'g');
    writeFile(dir.file(name), sampleImage());
    // The name has no extension to lose, so the folder needs "_files"; 249 letters and those 6
    // bytes make up the limit of 255.
    const std::string folder = dir.file(std::string(249, 'g') + "_files");
    const DropResult r = drop({dir.file(name)});
    EXPECT_EQ(r.out, sampleOut(dir.file(name), folder));
    EXPECT_EQ(r.status, 0);
    expectCut(folder);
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
    const std::string nothing = dir.file("nothing");
    const std::string missing = dir.file("missing.d88");
    // The cases share one folder and run in this order. A device and a missing image give status
    // 1, while an empty folder and a repeated image give 0. The missing one is told on standard
    // error, with its path alone on standard output.
    const Case cases[] = {
        {{"/dev/null"},
         "C",
         "/dev/null\n" + words(Message::NotAFile, 0, {{"image", "/dev/null"}}),
         "",
         1},
        {{nothing},
         "C",
         nothing + "\n" + words(Message::FolderHasNoImage, 0, {{"folder", nothing.c_str()}}),
         "",
         0},
        {{nothing},
         "ja_JP.UTF-8",
         nothing + "\n" +
             words(Message::FolderHasNoImage, 0, {{"folder", nothing.c_str()}}, japanese()),
         "",
         0},
        {{missing}, "C", missing + "\n", OPEN_FAILED, 1},
        {{x, x},
         "C",
         sampleOut(x, dir.file("x")) + "\n" + x + "\n" +
             words(Message::SameImageAgain, 0, {{"image", x.c_str()}}) + summaryAllCut(1),
         SAMPLE_ERR,
         0},
    };
    for (const Case& c : cases) {
        const DropResult r = drop(c.paths, c.locale);
        EXPECT_EQ(r.out, c.out) << c.paths[0];
        EXPECT_EQ(r.err, c.err) << c.paths[0];
        EXPECT_EQ(r.status, c.status) << c.paths[0];
    }
    // Looked at after all cases: the image given twice made one folder, the empty folder was not
    // removed, and the cases that failed left nothing.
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
    // The working folder belongs to the whole process, so it is put back before the results are
    // checked; a check that ends the test early would otherwise leave later tests in a foreign
    // folder.
    ASSERT_EQ(::chdir(before), 0);
    // The path was given as "x.d88" but is expected in full, for the image and for its folder
    // alike.
    EXPECT_EQ(r.out, sampleOut(dir.file("x.d88"), dir.file("x")));
    expectCut(dir.file("x"));
}

// ---- Each system call failed ------------------------------------------------

// A drop with its calls watched, and the one named failed.
DropResult dropFailing(const std::vector<std::string>& paths, const CallFault& fault,
                       bool together = false)
{
    // The language is fixed to "C", which is why the fault tests can build their expected reasons
    // from the default catalogue. An empty CallFault names no call, so the drop runs undisturbed
    // and its calls are merely counted.
    return drop(paths, "C", together, &fault);
}

// Runs the drop from start, a folder that must stay empty.
struct StartedIn {
    // Moves the process into folder until the object goes out of scope. Tests declare it after
    // their TempDir, so that by reverse order of destruction the process has left the folder
    // before the TempDir ends. Problems are reported with ADD_FAILURE, as the ASSERT macros cannot
    // be used in a constructor or destructor.
    explicit StartedIn(const std::string& folder)
    {
        if (::getcwd(saved, sizeof saved) == nullptr || ::chdir(folder.c_str()) != 0) {
            ADD_FAILURE() << "cannot start in " << folder;
        }
    }
    // Copies and moves are ruled out because a second object would change the working folder once
    // more when it is destroyed.
    StartedIn(const StartedIn&) = delete;
    StartedIn& operator=(const StartedIn&) = delete;
    StartedIn(StartedIn&&) = delete;
    StartedIn& operator=(StartedIn&&) = delete;
    ~StartedIn()
    {
        if (::chdir(saved) != 0) {
            ADD_FAILURE() << "cannot go back to " << saved;
        }
    }
    char saved[4096] = {};
};

TEST(DropFaults, AnImageThatOpensForTheLookButNotForTheCutFailsAndNothingIsWritten)
{
    // The image's first open is the look before its folder is made, the
    // second the cut's own.
    const TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("start").c_str(), 0777), 0);
    writeFile(dir.file("x.d88"), sampleImage());
    const auto before = treeOf(dir.path());
    const StartedIn started(dir.file("start"));
    for (const int error : {EACCES, EIO}) {
        const std::string x = dir.file("x.d88");
        const DropResult r = dropFailing({x}, {"open64", 2, error, "/x.d88"});
        // Makes sure that the named call took place. Without it, a drop that no longer makes a
        // second open would show up as a puzzling difference in the output.
        ASSERT_TRUE(faultMet());
        // On a console the path and the reason follow (tellOpenFailureReason).
        EXPECT_EQ(r.out, x + "\n");
        EXPECT_EQ(r.err, OPEN_FAILED);
        EXPECT_EQ(r.status, 1);
        // The folder was made before the second open, so an equal tree means that it was removed
        // again. The next error of the loop depends on this too, as it expects the name x to be
        // free.
        EXPECT_EQ(treeOf(dir.path()), before);
    }
}

TEST(DropFaults, AFolderThatCannotBeReadGivesTheReasonTheSystemGave)
{
    const TempDir dir;
    for (const char* folder : {"top", "top/sub"}) {
        ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0777), 0);
    }
    writeFile(dir.file("top/sub/b.d88"), sampleImage());
    writeFile(dir.file("top/a.d88"), sampleImage());
    const std::string sub = dir.file("top/sub");
    const DropResult r = dropFailing({dir.file("top")}, {"opendir", 1, EACCES, "/sub"});
    ASSERT_TRUE(faultMet());
    // The failure of sub does not stop the drop: a.d88 is cut in full. The summary counts 2, the
    // image and the unreadable folder, since b.d88 inside it was never seen.
    EXPECT_EQ(r.out, sampleOut(dir.file("top/a.d88"), dir.file("top/a")) + "\n" + sub + "\n" +
                         words(Message::FolderNotEntered, 0,
                               {{"folder", sub.c_str()}, {"reason", reasonWords(EACCES).c_str()}}) +
                         summaryNotCut(2, {sub}));
    EXPECT_EQ(r.status, 1);
}

TEST(DropFaults, AFolderThatCannotBeMadeIsToldAndNoOtherIsTried)
{
    const TempDir dir;
    writeFile(dir.file("x.d88"), sampleImage());
    const std::string x = dir.file("x.d88");
    // A name already taken leads to the next choice, as the tests above show. A refusal for want
    // of rights is different: "x (2)" would meet the same refusal, so the drop stops at the first.
    const DropResult r = dropFailing({x}, {"mkdir", 1, EACCES, "/x"});
    EXPECT_EQ(r.out, x + "\n" +
                         words(Message::FolderNotMade, 0,
                               {{"folder", dir.file("x").c_str()},
                                {"reason", reasonWords(EACCES).c_str()}}));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"x.d88"}));
}

// Another program's second name for an image, made in a folder the drop has
// just made: other.d88 beside it, linked as MUS03.
void linkOtherImageInto(const char* folder)
{
    // The callback is handed the path of the new folder. For ".../x" the part before the last
    // slash gives ".../other.d88" as the source, and ".../x/MUS03" becomes its second name.
    const std::string path = folder;
    const std::string other = path.substr(0, path.rfind('/')) + "/other.d88";
    if (::link(other.c_str(), (path + "/MUS03").c_str()) != 0) {
        ADD_FAILURE() << "cannot link " << other;
    }
}

TEST(DropFaults, AFileThatAppearsInTheNewFolderIsNeverWrittenThrough)
{
    // Between the folder's making and the cut, MUS03 appears in it as a
    // second name of another image: the cut never opens it.
    const TempDir dir;
    writeFile(dir.file("x.d88"), sampleImage());
    const Bytes other = imageWithoutMus05();
    writeFile(dir.file("other.d88"), other);
    // With error 0 the mkdir itself goes through, and the function set in after runs right behind
    // it. This places the link between two steps of the drop without a second process.
    CallFault fault{"mkdir", 1, 0, "/x"};
    fault.after = linkOtherImageInto;
    const DropResult r = dropFailing({dir.file("x.d88")}, fault);
    ASSERT_TRUE(faultMet());
    EXPECT_EQ(readFile(dir.file("other.d88")), other);
    // The cutting lines name MUS03 as well, because a file is announced before it is created. The
    // failure shows in the count and in the line at the end.
    EXPECT_EQ(r.out, dir.file("x.d88") + "\n" + cuttingLines(fileNames()) +
                         words(Message::FilesCutSomeFailed, CUT_FILE_COUNT - 1,
                               {{"count", number(CUT_FILE_COUNT - 1).c_str()},
                                {"failed", "1"},
                                {"folder", dir.file("x").c_str()}}) +
                         words(Message::FileNotWritten, 0, {{"file", "MUS03"}}));
    // The refusal stands between the two recognised disks, since the files of disk A are cut
    // before disk B is reached. EEXIST is the reason: creating the file must fail when the name is
    // there, whatever it leads to.
    EXPECT_EQ(r.err, recognised('A') + "cannot write MUS03: " + std::strerror(EEXIST) + "\n" +
                         recognised('B'));
    EXPECT_EQ(r.status, 1);
    expectCut(dir.file("x"), namesBut("MUS03"), {"MUS03"});
}

// Another program's swap of the folder just made for a link to the folder
// elsewhere beside it: the folder is moved to its name with ".moved" added,
// and the link takes its place.
void swapFolderForLink(const char* folder)
{
    const std::string path = folder;
    const std::string elsewhere = path.substr(0, path.rfind('/')) + "/elsewhere";
    // The rename has to come first, because symlink fails on a name that exists. The folder keeps
    // its identity under the new name, so a descriptor already open on it still leads there.
    if (::rename(folder, (path + ".moved").c_str()) != 0 ||
        ::symlink(elsewhere.c_str(), folder) != 0) {
        ADD_FAILURE() << "cannot swap " << path;
    }
}

TEST(DropFaults, AFolderSwappedForALinkNeverLeadsTheFilesThrough)
{
    // Swapped right after its making, the name is no folder when the drop
    // opens it: nothing is cut. Swapped once the drop holds it, the files go
    // into the folder made, now under its other name.
    struct Case {
        const char* call;
        bool cut;
    };
    // The same swap at two moments. After mkdir the drop has nothing but the name, and finds a
    // link there; after open64 it has the folder open, and what happens to the name no longer
    // matters.
    const Case cases[] = {{"mkdir", false}, {"open64", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const TempDir dir;
        ASSERT_EQ(::mkdir(dir.file("elsewhere").c_str(), 0777), 0);
        writeFile(dir.file("x.d88"), sampleImage());
        const std::string x = dir.file("x.d88");
        CallFault fault{c.call, 1, 0, "/x"};
        fault.after = swapFolderForLink;
        const DropResult r = dropFailing({x}, fault);
        ASSERT_TRUE(faultMet());
        // In both cases the folder that the link leads to must stay empty, and the link itself
        // must still be in place.
        EXPECT_EQ(entriesOf(dir.file("elsewhere")), std::vector<std::string>{});
        EXPECT_EQ(fs::read_symlink(dir.file("x")).string(), dir.file("elsewhere"));
        if (c.cut) {
            // The window still speaks of x, the name under which the folder was made, though the
            // files are now to be found in x.moved.
            EXPECT_EQ(r.out, sampleOut(x, dir.file("x")));
            EXPECT_EQ(r.err, SAMPLE_ERR);
            EXPECT_EQ(r.status, 0);
            expectCut(dir.file("x.moved"));
        } else {
            EXPECT_EQ(r.out, x + "\n" +
                                 words(Message::FolderNotMade, 0,
                                       {{"folder", dir.file("x").c_str()},
                                        {"reason", reasonWords(ENOTDIR).c_str()}}));
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 1);
            // The folder that was moved away stays behind, empty; the drop could not open it under
            // its old name.
            EXPECT_EQ(entriesOf(dir.file("x.moved")), std::vector<std::string>{});
        }
        EXPECT_EQ(dir.list(), (std::vector<std::string>{"elsewhere", "x", "x.d88", "x.moved"}));
    }
}

TEST(DropFaults, AFileCreatedButNotIdentifiedIsRemovedOrToldAsLeft)
{
    // MUS03 is created, then its identity cannot be learnt: it goes again,
    // or, when it cannot, stays empty and is told.
    for (const bool removable : {true, false}) {
        SCOPED_TRACE(removable ? "removed" : "left");
        const TempDir dir;
        writeFile(dir.file("x.d88"), sampleImage());
        const std::string x = dir.file("x.d88");
        CallFault fault{"openat64", 1, 0, "MUS03"};
        // Error 0 lets the creation of MUS03 succeed; the calls listed in then fail afterwards.
        // Failing openat64 itself would leave no file and so would not reach the removal that this
        // test is about.
        fault.then = {{"fstat64", EIO}};
        if (!removable) {
            fault.then.push_back({"unlinkat", EACCES});
        }
        const DropResult r = dropFailing({x}, fault);
        ASSERT_TRUE(faultMet());
        EXPECT_EQ(r.out, x + "\n" + cuttingLines(fileNames()) +
                             words(Message::FilesCutSomeFailed, CUT_FILE_COUNT - 1,
                                   {{"count", number(CUT_FILE_COUNT - 1).c_str()},
                                    {"failed", "1"},
                                    {"folder", dir.file("x").c_str()}}) +
                             words(Message::FileNotWritten, 0, {{"file", "MUS03"}}));
        EXPECT_EQ(r.err,
                  recognised('A') + "cannot write MUS03: " + std::strerror(EIO) + "\n" +
                      (removable
                           ? std::string()
                           : "cannot remove MUS03: " + std::string(std::strerror(EACCES)) + "\n") +
                      recognised('B'));
        EXPECT_EQ(r.status, 1);
        if (removable) {
            expectCut(dir.file("x"), namesBut("MUS03"));
        } else {
            expectCut(dir.file("x"), namesBut("MUS03"), {"MUS03"});
            // A file that could not be removed must hold no bytes, so it cannot be mistaken for
            // one that was cut.
            EXPECT_EQ(readFile(dir.file("x/MUS03")), Bytes{});
        }
    }
}

// The window of one run, cut at each item's first line.
std::map<std::string, std::string> sectionsOf(const std::string& window,
                                              const std::vector<std::string>& heads)
{
    std::map<std::string, std::string> sections;
    for (const std::string& head : heads) {
        // The newline at the end keeps a head from matching a longer path that begins with it:
        // without it "top" would be found at "top/a.d88".
        const std::string line = head + "\n";
        // A head counts at the very start of the window or right after a newline. The lines of the
        // summary begin with two spaces, so a path listed there is not taken for the start of an
        // item.
        size_t from = window.compare(0, line.size(), line) == 0 ? 0 : window.find("\n" + line);
        if (from == std::string::npos) {
            continue;
        }
        // find gives the place of the newline before the head, so one is added to begin at the
        // head itself; a head at the very start of the window needs no such step.
        from += from == 0 && window.compare(0, line.size(), line) == 0 ? 0 : 1;
        size_t to = window.find("\n\n", from);
        // A section runs up to and including the newline that ends its last line. With no empty
        // line after it, it runs to the end of the window. Heads that are not in the window get no
        // entry, and callers must look for that.
        sections[head] =
            window.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from);
    }
    return sections;
}

// The images the summary lists as not cut (or not in full).
std::vector<std::string> listedNotCut(const std::string& window)
{
    std::vector<std::string> listed;
    size_t at = 0;
    // In "\n  a\n  b\n" the first match is at 0 and the line ends at 4, so the name is the one
    // character at 3. The search goes on from 4, not 5, because that newline also opens the next
    // match. Each listed line must end with a newline for the lengths to be right.
    while ((at = window.find("\n  ", at)) != std::string::npos) {
        const size_t end = window.find('\n', at + 1);
        listed.push_back(window.substr(at + 3, end - at - 3));
        at = end;
    }
    return listed;
}

TEST(DropFaults, EveryCallOfADropFailedInTurn)
{
    // x.d88 beside a file x; a dropped folder top with a.d88 and a folder a
    // that holds the user's PROG. The drop starts in start, which it must
    // leave empty.
    const TempDir dir;
    for (const char* folder : {"start", "top", "top/a"}) {
        ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0777), 0);
    }
    writeFile(dir.file("x.d88"), sampleImage());
    writeFile(dir.file("x"), Bytes{'x'});
    writeFile(dir.file("top/a.d88"), sampleImage());
    writeFile(dir.file("top/a/PROG"), Bytes{'m', 'i', 'n', 'e'});
    const StartedIn started(dir.file("start"));
    const std::vector<std::string> given = {dir.file("x.d88"), dir.file("top")};
    struct Image {
        std::string path;
        std::string folder; // relative to dir
        std::string within; // the dropped folder it was found in, if any
    };
    const std::vector<Image> images = {{dir.file("x.d88"), "x (2)", ""},
                                       {dir.file("top/a.d88"), "top/a (2)", dir.file("top")}};
    const auto before = treeOf(dir.path());

    // An undisturbed run gives the two things that the loops need: how often each call is made,
    // which sets the range of k, and the text that a run must repeat when its fault had no effect.
    // The streams go to one file so that each reason stands in the section of its image.
    const DropResult healthy = dropFailing(given, CallFault{}, true);
    const std::map<std::string, int>& calls = healthy.calls;
    ASSERT_EQ(healthy.status, 0) << healthy.out;
    const std::vector<std::string> heads = {dir.file("x.d88"), dir.file("top/a.d88"),
                                            dir.file("top"), dir.file("top/a")};
    int runs = 0;
    // Each kind of call, each of its occurrences and each error makes a run of its own. Every run
    // is judged by the same rules, not by a fixed text, since what a failure does depends on where
    // it falls.
    for (const auto& call : calls) {
        std::vector<int> errors = {EIO};
        if (call.first == "open64" || call.first == "openat64" || call.first == "mkdir" ||
            call.first == "opendir") {
            errors.push_back(EACCES);
        }
        if (call.first == "write") {
            errors.push_back(ENOSPC);
        }
        for (int k = 1; k <= call.second; ++k) {
            for (const int error : errors) {
                const std::string what = call.first + " #" + number(k) + " " + reasonWords(error);
                SCOPED_TRACE(what);
                // Set once a run has called unlinkat. It is declared outside the loop below
                // because the second pass, which fails the removal as well, makes sense just when
                // the first has removed something.
                bool removed = false;
                for (const bool removalFails : {false, true}) {
                    SCOPED_TRACE(removalFails ? "its removal failed" : "");
                    // Each run starts from the tree as it was.
                    for (const Image& image : images) {
                        // With the folders of the last run gone, the same names are free again and
                        // the calls come in the same order, so number k means the same call as in
                        // the healthy run.
                        fs::remove_all(dir.file(image.folder));
                    }
                    CallFault fault{call.first, k, error, ""};
                    if (removalFails) {
                        // The removal of what the failure left fails as well.
                        if (!removed) {
                            // Leaves the loop over removalFails and goes on to the next error.
                            break;
                        }
                        fault.then = {{"unlinkat", EIO}};
                    }
                    const DropResult r = dropFailing(given, fault, true);
                    removed = removed || r.calls.count("unlinkat") != 0;
                    ++runs;
                    const auto after = treeOf(dir.path());
                    expectUnchanged(before, after, what);
                    // Nothing new but the images' own folders and their files.
                    for (const std::string& added : newEntries(before, after)) {
                        const bool own =
                            std::any_of(images.begin(), images.end(), [&](const Image& i) {
                                // The rfind from place 0 asks whether the path begins with the
                                // folder's name. The slash added to it keeps a neighbour such as
                                // "x (2)b" from passing as something inside "x (2)".
                                return added == i.folder || added.rfind(i.folder + "/", 0) == 0;
                            });
                        EXPECT_TRUE(own) << added << " was written";
                    }
                    const std::vector<std::string> listed = listedNotCut(r.out);
                    const auto sections = sectionsOf(r.out, heads);
                    // An image counts as listed under its own path or under the dropped folder it
                    // would have come from: if top cannot be read, the drop does not know of a.d88
                    // and can name top alone.
                    const auto isListed = [&](const Image& image) {
                        return std::any_of(listed.begin(), listed.end(), [&](const std::string& l) {
                            return l == image.path || (!image.within.empty() && l == image.within);
                        });
                    };
                    // OPEN_FAILED is accepted in place of the reason because a failed open gives
                    // that sentence, without the reason, when the output goes to a file.
                    const auto tellsFailure = [&](const std::string& text) {
                        return text.find(reasonWords(error)) != std::string::npos ||
                               text.find(OPEN_FAILED) != std::string::npos;
                    };
                    bool anyListed = !listed.empty();
                    for (const Image& image : images) {
                        bool whole = fs::is_directory(dir.file(image.folder));
                        if (whole) {
                            // The number of entries is compared as well as the bytes of each file,
                            // so an extra file also makes the folder count as not whole.
                            whole = entriesOf(dir.file(image.folder)).size() == fileNames().size();
                            for (const std::string& name : fileNames()) {
                                whole = whole && fs::exists(dir.file(image.folder + "/" + name)) &&
                                        readFile(dir.file(image.folder + "/" + name)) ==
                                            expectedFile(name);
                            }
                        }
                        const auto section = sections.find(image.path);
                        // Every file there is whole, but one told as not removed,
                        // which its handle has emptied.
                        if (fs::is_directory(dir.file(image.folder))) {
                            // If the image has no section of its own, the whole window is searched
                            // for the line about a file that could not be removed.
                            const std::string& told =
                                section != sections.end() ? section->second : r.out;
                            for (const std::string& name : entriesOf(dir.file(image.folder))) {
                                const bool product =
                                    std::find(fileNames().begin(), fileNames().end(), name) !=
                                    fileNames().end();
                                const Bytes bytes = readFile(dir.file(image.folder + "/" + name));
                                const bool left =
                                    told.find("cannot remove " + name + ": ") != std::string::npos;
                                EXPECT_TRUE(product && (bytes == expectedFile(name) ||
                                                        (left && bytes.empty())))
                                    << image.folder << "/" << name << " left as it should not be";
                            }
                        }
                        // A failure told in the image's own section obliges the summary to list it
                        // even if all of its files turned out whole, for instance when the error
                        // came after the last byte.
                        const bool failedHere =
                            section != sections.end() && tellsFailure(section->second);
                        if (!whole || failedHere) {
                            EXPECT_TRUE(isListed(image)) << image.path << " counted as cut\n"
                                                         << r.out;
                        }
                        if (isListed(image)) {
                            // The window names the image, or the folder it was
                            // to come from, and the reason.
                            const auto own = sections.find(image.path);
                            // The reason may stand in the image's own section or in that of a
                            // folder. The sections of the two images are left out of the second
                            // search, so that a reason told for one cannot excuse silence about
                            // the other.
                            const bool told =
                                (own != sections.end() && tellsFailure(own->second)) ||
                                std::any_of(sections.begin(), sections.end(), [&](const auto& s) {
                                    return s.first != images[0].path && s.first != images[1].path &&
                                           tellsFailure(s.second);
                                });
                            EXPECT_TRUE(told) << image.path << ": no reason told\n" << r.out;
                        }
                    }
                    if (anyListed) {
                        // The status and the summary must agree: something listed means 1. If
                        // nothing is listed, the fault made no difference, and then the window has
                        // to equal that of the healthy run to the letter.
                        EXPECT_EQ(r.status, 1) << r.out;
                    } else {
                        EXPECT_EQ(r.out, healthy.out);
                        EXPECT_EQ(r.status, 0);
                    }
                    // Stops at the first run that fails. The tree is left as that run made it, and
                    // the report is not buried under the same fault from hundreds of later runs.
                    if (::testing::Test::HasFailure()) {
                        return;
                    }
                }
            }
        }
    }
    // Every kind of call a drop makes was failed at least once.
    for (const char* call : {"open64", "openat64", "fstat64", "mkdir", "write", "close", "opendir",
                             "readdir64", "pread64", "ftruncate64", "fstatat64"}) {
        // Guards the loops above against testing less than they seem to: a call that the healthy
        // run did not make, or that was not counted, would have been skipped without notice.
        EXPECT_GT(calls.count(call) != 0 ? calls.at(call) : 0, 0) << call;
    }
    EXPECT_GT(runs, 0);
}

} // namespace
