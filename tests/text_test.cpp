// The words the tool says to a person: both tables hold every message with
// the same placeholders, each language's text for each behaviour, the
// language taken from the system's name for it, and the folder a dropped
// image is cut into.
#include "catalogue.h"
#include "output_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr Language LANGUAGES[] = {Language::English, Language::Japanese};

std::set<std::string> placeholders(const std::string& text)
{
    std::set<std::string> names;
    for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
        const size_t close = text.find('}', open);
        if (close != std::string::npos) {
            names.insert(text.substr(open + 1, close - open - 1));
        }
    }
    return names;
}

std::string format(Language language, Message message, int64_t count,
                   const std::vector<MessageArgument>& arguments)
{
    char out[4096];
    const size_t length = formatMessage(out, sizeof out, messageText(language, message, count),
                                        arguments.data(), arguments.size());
    EXPECT_LT(length, sizeof out);
    return out;
}

TEST(Messages, EveryKeyInBothLanguagesWithTheSamePlaceholders)
{
    for (int key = 0; key < static_cast<int>(Message::Count); ++key) {
        SCOPED_TRACE(key);
        const auto message = static_cast<Message>(key);
        for (const int64_t count : {int64_t{1}, int64_t{2}}) {
            const char* english = messageText(Language::English, message, count);
            const char* japanese = messageText(Language::Japanese, message, count);
            ASSERT_NE(english, nullptr);
            ASSERT_NE(japanese, nullptr);
            EXPECT_NE(std::string(english), "");
            EXPECT_NE(std::string(japanese), "");
            EXPECT_EQ(placeholders(english), placeholders(japanese));
            // A sentence for a person ends its line; a reason is part of one.
            const bool reason = key >= static_cast<int>(Message::ReasonNotFound);
            EXPECT_EQ(std::string(english).back() == '\n', !reason) << english;
            EXPECT_EQ(std::string(japanese).back() == '\n', !reason) << japanese;
        }
    }
    EXPECT_EQ(messageText(Language::English, Message::Count), nullptr);
}

TEST(Messages, EachBehaviourInEachLanguage)
{
    const char* folder = "C:\\Games\\ゲーム";
    const char* image = "C:\\Games\\ゲーム.d88";
    struct Case {
        Message message;
        int64_t count;
        std::vector<MessageArgument> arguments;
        std::string english;
        std::string japanese;
    };
    const Case cases[] = {
        {Message::FilesCut,
         13,
         {{"count", "13"}, {"folder", folder}},
         "13 files cut into C:\\Games\\ゲーム\n",
         "C:\\Games\\ゲーム に 13 個のファイルを取り出しました。\n"},
        {Message::FilesCut,
         1,
         {{"count", "1"}, {"folder", folder}},
         "1 file cut into C:\\Games\\ゲーム\n",
         "C:\\Games\\ゲーム に 1 個のファイルを取り出しました。\n"},
        {Message::FilesCutSomeFailed,
         12,
         {{"count", "12"}, {"failed", "1"}, {"folder", folder}},
         "12 files cut into C:\\Games\\ゲーム; 1 could not be written (see above)\n",
         "C:\\Games\\ゲーム に 12 個のファイルを取り出しました。1 個は書き込めませんでした"
         " (理由は上のとおりです)。\n"},
        {Message::NoFileWritten,
         0,
         {{"folder", folder}},
         "no file could be written into C:\\Games\\ゲーム (see above)\n",
         "C:\\Games\\ゲーム にファイルを書き込めませんでした (理由は上のとおりです)。\n"},
        {Message::NotD88,
         0,
         {{"image", image}},
         "C:\\Games\\ゲーム.d88 is not a D88 image: nothing was cut\n",
         "C:\\Games\\ゲーム.d88 は D88 イメージではありません。何も取り出していません。\n"},
        {Message::NoSetDisk,
         2,
         {{"image", image}, {"count", "2"}},
         "C:\\Games\\ゲーム.d88 holds 2 D88 disks, but none of the product's: nothing was cut\n",
         "C:\\Games\\ゲーム.d88 には D88 のディスクが 2 枚ありますが、この製品のディスクでは"
         "ありません。何も取り出していません。\n"},
        {Message::NoSetDisk,
         1,
         {{"image", image}, {"count", "1"}},
         "C:\\Games\\ゲーム.d88 holds 1 D88 disk, but not one of the product's: nothing was cut\n",
         "C:\\Games\\ゲーム.d88 には D88 のディスクが 1 枚ありますが、この製品のディスクでは"
         "ありません。何も取り出していません。\n"},
        {Message::NoDiskA,
         0,
         {{"image", image}},
         "C:\\Games\\ゲーム.d88 holds disks of the product, but not disk A, from which the files"
         " are cut: nothing was cut\n",
         "C:\\Games\\ゲーム.d88 には製品のディスクがありますが、ファイルを取り出すディスク A が"
         "ありません。何も取り出していません。\n"},
        {Message::DiskAUnreadable,
         0,
         {{"image", image}},
         "none of the files could be read from disk A of C:\\Games\\ゲーム.d88: nothing was cut\n",
         "C:\\Games\\ゲーム.d88 のディスク A からファイルを読み出せませんでした。"
         "何も取り出していません。\n"},
        {Message::FolderNotMade,
         0,
         {{"folder", folder}, {"reason", "File exists"}},
         "cannot make the folder C:\\Games\\ゲーム: File exists; nothing was cut\n",
         "フォルダー C:\\Games\\ゲーム を作成できません: File exists。何も取り出していません。\n"},
        {Message::FolderNotEntered,
         0,
         {{"folder", folder}, {"reason", "x"}},
         "cannot open the folder C:\\Games\\ゲーム: x; nothing was cut\n",
         "フォルダー C:\\Games\\ゲーム を開けません: x。何も取り出していません。\n"},
        {Message::OpenFailedReason,
         0,
         {{"path", "game.d88"}, {"reason", "No such file or directory"}},
         "cannot open game.d88: No such file or directory\n",
         "game.d88 を開けません: No such file or directory\n"},
        {Message::PressAnyKey,
         0,
         {},
         "Press any key to close this window.\n",
         "何かキーを押すと、このウィンドウを閉じます。\n"},
        {Message::ReasonOther,
         0,
         {{"reason", "Input/output error"}},
         "Input/output error",
         "システムのエラー (Input/output error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(format(Language::English, c.message, c.count, c.arguments), c.english);
        EXPECT_EQ(format(Language::Japanese, c.message, c.count, c.arguments), c.japanese);
    }
}

TEST(Messages, HelpNamesTheFormsOfEachSystem)
{
    const std::vector<MessageArgument> program = {{"program", "d88cut"}};
    const std::string posix = format(Language::English, Message::Help, 0, program);
    EXPECT_EQ(posix.substr(0, posix.find("\n\n")),
              "Usage: d88cut IMAGE\n       d88cut --help | --version");
    EXPECT_NE(posix.find("./--help"), std::string::npos);
    const std::string windows = format(Language::English, Message::HelpWindows, 0, {});
    EXPECT_EQ(windows.substr(0, windows.find("\n\n")),
              "Usage: d88cut IMAGE\n       d88cut /? | -h | --help | --version");
    EXPECT_NE(windows.find(".\\--help"), std::string::npos);
    EXPECT_EQ(windows.find("./"), std::string::npos);

    const std::string posixJa = format(Language::Japanese, Message::Help, 0, program);
    EXPECT_EQ(posixJa.substr(0, posixJa.find("\n\n")),
              "使い方: d88cut イメージ\n        d88cut --help | --version");
    EXPECT_NE(posixJa.find("./--help"), std::string::npos);
    const std::string windowsJa = format(Language::Japanese, Message::HelpWindows, 0, {});
    EXPECT_EQ(windowsJa.substr(0, windowsJa.find("\n\n")),
              "使い方: d88cut イメージ\n        d88cut /? | -h | --help | --version");
    EXPECT_NE(windowsJa.find(".\\--help"), std::string::npos);
}

TEST(Messages, ReasonsForTheCodesAPersonMeets)
{
    struct Case {
        int error;
        const char* english;
        const char* japanese;
    };
    const Case cases[] = {
        {ENOENT, "No such file or directory", "ファイルまたはフォルダーが見つかりません"},
        {EACCES, "Permission denied", "アクセスが拒否されました"},
        {EISDIR, "Is a directory", "ファイルではなくフォルダーです"},
        {EEXIST, "File exists", "同じ名前のファイルがすでにあります"},
        {ESPIPE, "Not a regular file", "通常のファイルではありません"},
        {EIO, "{reason}", "システムのエラー ({reason})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_STREQ(messageText(Language::English, reasonMessage(c.error)), c.english);
        EXPECT_STREQ(messageText(Language::Japanese, reasonMessage(c.error)), c.japanese);
    }
}

TEST(Messages, LanguageFromTheSystemsName)
{
    struct Case {
        const char* name;
        Language language;
    };
    const Case cases[] = {
        {"ja_JP.UTF-8", Language::Japanese},
        {"ja_JP.eucJP", Language::Japanese},
        {"ja", Language::Japanese},
        {"ja-JP", Language::Japanese},
        {"JA_JP", Language::Japanese},
        {"ja@x", Language::Japanese},
        {"en_US.UTF-8", Language::English},
        {"C.UTF-8", Language::English},
        {"C", Language::English},
        {"POSIX", Language::English},
        {"", Language::English},
        {"jam", Language::English},
        {"j", Language::English},
        {nullptr, Language::English},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(none)");
        EXPECT_EQ(languageOf(c.name), c.language);
    }
}

TEST(Messages, FormatFillsNamedPlaceholdersAndCutsShortSafely)
{
    const MessageArgument arguments[] = {{"a", "1"}, {"bb", "22"}};
    char out[64];
    EXPECT_EQ(formatMessage(out, sizeof out, "{bb}-{a}-{c}-{", arguments, 2), 10u);
    EXPECT_STREQ(out, "22-1-{c}-{");
    // Too small: cut, NUL-terminated, and the length needed told.
    char small[4];
    EXPECT_EQ(formatMessage(small, sizeof small, "{bb}{bb}", arguments, 2), 4u);
    EXPECT_STREQ(small, "222");
}

TEST(OutputFolder, BesideTheImageNeverTheImageItself)
{
    struct Case {
        const char* image;
        const char* folder;
    };
    const Case cases[] = {
        {"C:\\Games\\ゲーム.d88", "C:\\Games\\ゲーム"},
        {"C:\\Games\\café.D88", "C:\\Games\\café"},
        {"C:\\Games\\disk.1.d88", "C:\\Games\\disk.1"},
        {"/home/user/game.d88", "/home/user/game"},
        {"game.d88", "game"},
        // Without an extension the name gets the suffix.
        {"C:\\Games\\GAME", "C:\\Games\\GAME_files"},
        {"C:\\Games\\.d88", "C:\\Games\\.d88_files"},
        {"C:\\Games\\game.", "C:\\Games\\game._files"},
        {"C:\\Games.old\\GAME", "C:\\Games.old\\GAME_files"},
        {"/a.b/GAME", "/a.b/GAME_files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        char out[256];
        ASSERT_TRUE(outputFolderFor(c.image, out, sizeof out));
        EXPECT_STREQ(out, c.folder);
        EXPECT_STRNE(out, c.image);
    }
}

TEST(OutputFolder, NoNameOrNoRoom)
{
    char out[16];
    EXPECT_FALSE(outputFolderFor("C:\\Games\\", out, sizeof out));
    EXPECT_FALSE(outputFolderFor("", out, sizeof out));
    EXPECT_TRUE(outputFolderFor("abcdefghi", out, sizeof out)); // 9 + 6 + NUL: 16
    EXPECT_STREQ(out, "abcdefghi_files");
    EXPECT_FALSE(outputFolderFor("abcdefghij", out, sizeof out));
}

} // namespace
