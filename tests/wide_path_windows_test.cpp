// The Windows side of long paths, under Wine: the path as the tool is given
// it in UTF-8 becomes the form CreateFileW opens, made full by the system.
#include "system_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <windows.h>

namespace {

std::wstring opened(const std::string& path)
{
    static wchar_t out[WIDE_PATH_CAPACITY];
    const wchar_t* made = widePath(path.c_str(), out, WIDE_PATH_CAPACITY);
    return made != nullptr ? std::wstring(made) : std::wstring(L"(none)");
}

const std::string DEEP(300, 'd');
const std::wstring WIDE_DEEP(300, L'd');

TEST(WidePath, NetworkPathsPastMaxPathGetTheUncPrefix)
{
    EXPECT_EQ(opened("\\\\nas\\games\\" + DEEP + "\\game.d88"),
              L"\\\\?\\UNC\\nas\\games\\" + WIDE_DEEP + L"\\game.d88");
    EXPECT_EQ(opened("//nas/games/" + DEEP + "/game.d88"),
              L"\\\\?\\UNC\\nas\\games\\" + WIDE_DEEP + L"\\game.d88");
    EXPECT_EQ(opened("\\\\nas\\games\\game.d88"), L"\\\\nas\\games\\game.d88");
}

TEST(WidePath, DrivePathsPastMaxPathGetThePrefix)
{
    EXPECT_EQ(opened("C:/" + DEEP + "/game.d88"), L"\\\\?\\C:\\" + WIDE_DEEP + L"\\game.d88");
    EXPECT_EQ(opened("C:\\games\\game.d88"), L"C:\\games\\game.d88");
    EXPECT_EQ(opened("\\\\?\\C:\\" + DEEP), L"\\\\?\\C:\\" + WIDE_DEEP);
}

} // namespace
