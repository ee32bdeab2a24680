// Windows paths past MAX_PATH: the form CreateFileW is given, decided on the
// full path. Plain code, run on every system; in the Windows build of the
// tests, run under Wine, the Windows side that makes a path full too.
#include "long_path.h"
#include "path_limits.h"
#ifdef _WIN32
#include "system_windows.h"
#endif

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Units = std::vector<uint16_t>;

Units units(const std::u16string& text)
{
    Units out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

std::u16string text(const Units& out)
{
    return {out.begin(), out.begin() + static_cast<std::ptrdiff_t>(
                                           std::char_traits<uint16_t>::length(out.data()))};
}

// A folder name that takes a path past MAX_PATH.
const std::u16string DEEP(300, u'd');

struct Case {
    const char* what;
    std::u16string typed;
    std::u16string full; // what GetFullPathNameW makes of it
    std::u16string opened;
};

const std::vector<Case> CASES = {
    {"short path as typed", u"game.d88", u"C:\\games\\game.d88", u"game.d88"},
    {"short network path as typed", u"\\\\nas\\games\\game.d88", u"\\\\nas\\games\\game.d88",
     u"\\\\nas\\games\\game.d88"},
    // The full path decides: a short name in a deep folder needs the prefix.
    {"short name in a deep folder", u"game.d88", u"C:\\" + DEEP + u"\\game.d88",
     u"\\\\?\\C:\\" + DEEP + u"\\game.d88"},
    {"long drive path", u"C:/" + DEEP + u"/game.d88", u"C:\\" + DEEP + u"\\game.d88",
     u"\\\\?\\C:\\" + DEEP + u"\\game.d88"},
    // A network path: its server and share follow \\?\UNC\ without their
    // own two backslashes, whichever slashes were typed.
    {"long network path", u"\\\\nas\\games\\" + DEEP + u"\\game.d88",
     u"\\\\nas\\games\\" + DEEP + u"\\game.d88",
     u"\\\\?\\UNC\\nas\\games\\" + DEEP + u"\\game.d88"},
    {"long network path with slashes", u"//nas/games/" + DEEP + u"/game.d88",
     u"\\\\nas\\games\\" + DEEP + u"\\game.d88",
     u"\\\\?\\UNC\\nas\\games\\" + DEEP + u"\\game.d88"},
    // Already extended, or a device: as typed.
    {"extended path", u"\\\\?\\C:\\" + DEEP, u"\\\\?\\C:\\" + DEEP, u"\\\\?\\C:\\" + DEEP},
    {"extended network path", u"\\\\?\\UNC\\nas\\games\\" + DEEP,
     u"\\\\?\\UNC\\nas\\games\\" + DEEP, u"\\\\?\\UNC\\nas\\games\\" + DEEP},
    {"device", u"\\\\.\\PhysicalDrive0", u"\\\\.\\PhysicalDrive0", u"\\\\.\\PhysicalDrive0"},
};

TEST(LongPath, FormIsDecidedOnTheFullPath)
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        Units out(COMMAND_LINE_UNITS, 0xFFFF);
        const Units typed = units(c.typed);
        const Units full = units(c.full);
        EXPECT_EQ(longPathForm(typed.data(), full.data(), out.data(), out.size()),
                  static_cast<int64_t>(c.opened.size()));
        EXPECT_TRUE(text(out) == c.opened);
    }
}

TEST(LongPath, ExactFormTakesEveryNameAsItStands)
{
    // Short or long, a full path is given behind \\?\, so that CON.d88 is
    // a file and "game." keeps its dot; a path that is already exact stays.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"C:\\Games\\CON.d88", u"\\\\?\\C:\\Games\\CON.d88"},
        {u"C:\\Games\\game.", u"\\\\?\\C:\\Games\\game."},
        {u"\\\\nas\\games\\nul.D88", u"\\\\?\\UNC\\nas\\games\\nul.D88"},
        {u"\\\\?\\C:\\x", u"\\\\?\\C:\\x"},
        {u"\\\\.\\COM1", u"\\\\.\\COM1"},
        {u"C:\\" + DEEP, u"\\\\?\\C:\\" + DEEP},
    };
    for (const auto& c : cases) {
        Units out(COMMAND_LINE_UNITS, 0xFFFF);
        const Units full = units(c.first);
        EXPECT_EQ(exactPathForm(full.data(), out.data(), out.size()),
                  static_cast<int64_t>(c.second.size()));
        EXPECT_TRUE(text(out) == c.second);
    }
    Units small(17, 0xFFFF); // \\?\C:\Games\CON.d88 needs 20 units and a NUL
    EXPECT_EQ(exactPathForm(units(u"C:\\Games\\CON.d88").data(), small.data(), small.size()), -1);
}

TEST(LongPath, FormThatDoesNotFitIsRefused)
{
    const Units typed = units(u"game.d88");
    const Units full = units(u"\\\\nas\\games\\" + DEEP + u"\\game.d88");
    const std::u16string opened = u"\\\\?\\UNC\\nas\\games\\" + DEEP + u"\\game.d88";
    Units out(opened.size(), 0xFFFF);
    EXPECT_EQ(longPathForm(typed.data(), full.data(), out.data(), out.size()), -1);
    out.resize(opened.size() + 1);
    EXPECT_EQ(longPathForm(typed.data(), full.data(), out.data(), out.size()),
              static_cast<int64_t>(opened.size()));
}

#ifdef _WIN32
// The path as the tool is given it in UTF-8, made full by the system.
std::wstring openedForm(const std::string& path)
{
    static wchar_t out[WIDE_PATH_CAPACITY];
    const wchar_t* made = widePath(path.c_str(), out, WIDE_PATH_CAPACITY);
    return made != nullptr ? std::wstring(made) : std::wstring(L"(none)");
}

const std::string TYPED_DEEP(300, 'd');
const std::wstring WIDE_DEEP(300, L'd');

TEST(WidePath, NetworkPathsPastMaxPathGetTheUncPrefix)
{
    EXPECT_EQ(openedForm("\\\\nas\\games\\" + TYPED_DEEP + "\\game.d88"),
              L"\\\\?\\UNC\\nas\\games\\" + WIDE_DEEP + L"\\game.d88");
    EXPECT_EQ(openedForm("//nas/games/" + TYPED_DEEP + "/game.d88"),
              L"\\\\?\\UNC\\nas\\games\\" + WIDE_DEEP + L"\\game.d88");
    EXPECT_EQ(openedForm("\\\\nas\\games\\game.d88"), L"\\\\nas\\games\\game.d88");
}

TEST(WidePath, DrivePathsPastMaxPathGetThePrefix)
{
    EXPECT_EQ(openedForm("C:/" + TYPED_DEEP + "/game.d88"),
              L"\\\\?\\C:\\" + WIDE_DEEP + L"\\game.d88");
    EXPECT_EQ(openedForm("C:\\games\\game.d88"), L"C:\\games\\game.d88");
    EXPECT_EQ(openedForm("\\\\?\\C:\\" + TYPED_DEEP), L"\\\\?\\C:\\" + WIDE_DEEP);
}

#endif

} // namespace
