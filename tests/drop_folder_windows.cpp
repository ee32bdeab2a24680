// The Windows side of a drop's folder, run under Wine: the folder made is
// held so that no one renames or removes it during the cut, and its files
// are made, opened again, asked about and removed by their names under that
// hold alone.
#include "folder.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

namespace {

using d88test::TempDir;

// u8path reads the bytes as UTF-8; a path made straight from a narrow string would be read in the
// system's code page on Windows.
std::wstring wide(const std::string& path)
{
    return std::filesystem::u8path(path).wstring();
}

// Gives at most the first 64 bytes, enough for the short texts here. Any failure to open reads as
// "(missing)", and since only reading is shared, a handle still open for writing would cause one:
// close the file first.
std::string bytesOf(const std::string& path)
{
    HANDLE h = ::CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return "(missing)";
    }
    char buffer[64];
    DWORD got = 0;
    const BOOL read = ::ReadFile(h, buffer, sizeof buffer, &got, nullptr);
    ::CloseHandle(h);
    return read != FALSE ? std::string(buffer, got) : "(unreadable)";
}

// WriteFile can succeed with fewer bytes than asked, so the count is compared as well.
bool writeAll(NativeFile file, const std::string& text)
{
    DWORD wrote = 0;
    return ::WriteFile(reinterpret_cast<HANDLE>(file), text.data(), static_cast<DWORD>(text.size()),
                       &wrote, nullptr) != FALSE &&
           wrote == text.size();
}

TEST(DropFolder, HeldItIsNeitherRenamedNorRemovedAndItsFilesGoIntoIt)
{
    const TempDir dir;
    const std::string x = dir.file("x");
    int error = 0;
    const NativeFolder held = makeNewFolder(x.c_str(), &error);
    ASSERT_NE(held, NO_FOLDER) << error;
    EXPECT_EQ(::MoveFileExW(wide(x).c_str(), wide(dir.file("moved")).c_str(), 0), FALSE);
    // The folder is still empty here, so the refusal comes from the hold and not from files inside
    // it.
    EXPECT_EQ(::RemoveDirectoryW(wide(x).c_str()), FALSE);

    FileIdentity own;
    // Starts at a value other than the expected 0, so the check below shows that createNewFile set
    // it.
    int removeError = -1;
    const NativeFile file = createNewFile(held, "MUS03", &own, &error, &removeError);
    ASSERT_NE(file, NO_FILE) << error;
    EXPECT_EQ(removeError, 0);
    EXPECT_TRUE(own.known);
    EXPECT_TRUE(writeAll(file, "first"));
    ::CloseHandle(reinterpret_cast<HANDLE>(file));
    // Anything of the name, in any letter case, is never created over.
    FileIdentity other;
    EXPECT_EQ(createNewFile(held, "mus03", &other, &error, &removeError), NO_FILE);
    EXPECT_EQ(error, EEXIST);

    // The identity filled in when the file was made is what ties the name to that same file, here
    // and in folderEntryIs.
    const NativeFile again = reopenOwnFile(held, "MUS03", own, &error);
    ASSERT_NE(again, NO_FILE) << error;
    ::CloseHandle(reinterpret_cast<HANDLE>(again));
    EXPECT_TRUE(folderEntryIs(held, "MUS03", own));
    EXPECT_FALSE(folderEntryIs(held, "PROG", own));
    EXPECT_EQ(bytesOf(x + "/MUS03"), "first");

    EXPECT_TRUE(removeFromFolder(held, "MUS03", &error)) << error;
    EXPECT_EQ(bytesOf(x + "/MUS03"), "(missing)");
    // The name is already gone, so a second removal must report ENOENT, and the identity still
    // kept in own must not bring the file back.
    EXPECT_FALSE(removeFromFolder(held, "MUS03", &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(reopenOwnFile(held, "MUS03", own, &error), NO_FILE);

    // The same rename that failed under the hold must succeed after this call, which shows that
    // the hold alone stood in its way.
    closeFolder(held);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"x"});
    // Let go, it is a folder like any other.
    EXPECT_NE(::MoveFileExW(wide(x).c_str(), wide(dir.file("moved")).c_str(), 0), FALSE);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"moved"});
}

TEST(DropFolder, ANameTakenIsNeverMadeOrHeld)
{
    const TempDir dir;
    // CREATE_NEW makes x an empty file. Its handle is closed before the loop, so what
    // makeNewFolder meets is a taken name and not an open file.
    const HANDLE h = ::CreateFileW(wide(dir.file("x")).c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::CloseHandle(h);
    ASSERT_TRUE(::CreateDirectoryW(wide(dir.file("y")).c_str(), nullptr) != FALSE);
    // A file and a folder of the name must both be refused with EEXIST; an existing folder is not
    // taken over.
    for (const char* name : {"x", "y"}) {
        int error = 0;
        EXPECT_EQ(makeNewFolder(dir.file(name).c_str(), &error), NO_FOLDER) << name;
        EXPECT_EQ(error, EEXIST) << name;
    }
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"x", "y"}));
    // An empty text means that x still opens as an empty file; had it been removed or replaced by
    // a folder, this would be "(missing)".
    EXPECT_EQ(bytesOf(dir.file("x")), "");
}

} // namespace
