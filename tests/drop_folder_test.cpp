// The folder of a drop as this system's side makes it: the files go into
// the very folder made, created, opened again, asked about and removed by
// their names in it. Windows holds it against a rename or a removal while
// its files are made; elsewhere it may be moved, or a link put in its place,
// and the files still go into it. Run natively, and under Wine with the
// reader's suites.
#include "folder.h"
#include "output_file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace {

using d88test::TempDir;
namespace fs = std::filesystem;

fs::path pathOf(const std::string& utf8)
{
    return fs::u8path(utf8);
}

std::string bytesOf(const std::string& path)
{
    std::ifstream in(pathOf(path), std::ios::binary);
    if (!in) {
        return "(missing)";
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DropFolder, ItsFilesGoIntoTheFolderMadeWhateverBecomesOfItsName)
{
    const TempDir dir;
    const std::string x = dir.file("x");
    int error = 0;
    const NativeFolder held = makeNewFolder(x.c_str(), &error);
    ASSERT_NE(held, NO_FOLDER) << error;
    std::error_code moved;
    fs::rename(pathOf(x), pathOf(dir.file("moved")), moved);
#ifdef _WIN32
    // Held: neither renamed nor removed.
    EXPECT_TRUE(moved);
    std::error_code removed;
    EXPECT_FALSE(fs::remove(pathOf(x), removed));
    const std::string folder = x;
#else
    // Moved, and a link to another folder in its place.
    ASSERT_FALSE(moved) << moved.message();
    ASSERT_TRUE(fs::create_directory(pathOf(dir.file("elsewhere"))));
    fs::create_directory_symlink(pathOf(dir.file("elsewhere")), pathOf(x));
    const std::string folder = dir.file("moved");
#endif

    FileIdentity own;
    int removeError = -1;
    const NativeFile file = createNewFile(held, "MUS03", &own, &error, &removeError);
    ASSERT_NE(file, NO_FILE) << error;
    EXPECT_EQ(removeError, 0);
    const uint8_t first[] = {'f', 'i', 'r', 's', 't'};
    EXPECT_TRUE(replaceOutputFile(file, first, sizeof first, &error)) << error;
    EXPECT_TRUE(closeOutputFile(file, &error)) << error;
    EXPECT_EQ(bytesOf(folder + "/MUS03"), "first");
    // Anything of the name is never created over: the file made, and on
    // Windows its name in another letter case.
    for (const char* name : {"MUS03",
#ifdef _WIN32
                             "mus03"
#endif
         }) {
        FileIdentity other;
        EXPECT_EQ(createNewFile(held, name, &other, &error, &removeError), NO_FILE) << name;
        EXPECT_EQ(error, EEXIST) << name;
    }

    const NativeFile again = reopenOwnFile(held, "MUS03", own, &error);
    ASSERT_NE(again, NO_FILE) << error;
    EXPECT_TRUE(closeOutputFile(again, &error)) << error;
    EXPECT_TRUE(folderEntryIs(held, "MUS03", own));
    EXPECT_FALSE(folderEntryIs(held, "PROG", own));

    EXPECT_TRUE(removeFromFolder(held, "MUS03", &error)) << error;
    EXPECT_EQ(bytesOf(folder + "/MUS03"), "(missing)");
    EXPECT_FALSE(removeFromFolder(held, "MUS03", &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(reopenOwnFile(held, "MUS03", own, &error), NO_FILE);
    closeFolder(held);
#ifdef _WIN32
    EXPECT_EQ(dir.list(), std::vector<std::string>{"x"});
    // Let go, it is a folder like any other.
    fs::rename(pathOf(x), pathOf(dir.file("moved")), moved);
    EXPECT_FALSE(moved) << moved.message();
    EXPECT_EQ(dir.list(), std::vector<std::string>{"moved"});
#else
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"elsewhere", "moved", "x"}));
    EXPECT_TRUE(fs::is_empty(pathOf(dir.file("elsewhere"))));
#endif
}

TEST(DropFolder, ANameTakenIsNeverMadeOrHeld)
{
    const TempDir dir;
    std::ofstream(pathOf(dir.file("x")), std::ios::binary) << "mine";
    ASSERT_TRUE(fs::create_directory(pathOf(dir.file("y"))));
    for (const char* name : {"x", "y"}) {
        int error = 0;
        EXPECT_EQ(makeNewFolder(dir.file(name).c_str(), &error), NO_FOLDER) << name;
        EXPECT_EQ(error, EEXIST) << name;
    }
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(bytesOf(dir.file("x")), "mine");
    EXPECT_TRUE(fs::is_empty(pathOf(dir.file("y"))));
}

} // namespace
