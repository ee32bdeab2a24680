// The words the tool says to a person: every catalogue the build finds holds
// every key, with the placeholders the default language has and no other,
// each filled when the tool fills it; the plural forms follow the language's
// rule; the language comes from the system's name for it; the numbers and
// lines the tool formats; and the folder a dropped image is cut into.
#include "catalogue.h"
#include "output_folder.h"
#include "text_format.h"
#include "user_language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

// Every language the tool has: the catalogues as the code finds them.
std::vector<const Catalogue*> languages()
{
    std::vector<const Catalogue*> all;
    for (size_t k = 0; k < catalogueCount(); ++k) {
        all.push_back(&catalogueAt(k));
    }
    return all;
}

const Catalogue& language(const char* tag)
{
    for (const Catalogue* catalogue : languages()) {
        if (std::strcmp(catalogue->tag, tag) == 0) {
            return *catalogue;
        }
    }
    ADD_FAILURE() << "no catalogue for " << tag;
    return defaultCatalogue();
}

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

std::string format(const Catalogue& catalogue, Message message, int64_t count,
                   const std::vector<MessageArgument>& arguments)
{
    char out[4096];
    const size_t length = formatMessage(out, sizeof out, messageText(catalogue, message, count),
                                        arguments.data(), arguments.size());
    EXPECT_LT(length, sizeof out);
    return out;
}

// True for text that is whole UTF-8, as a console and iconv take it.
bool isUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80         ? 1
                              : (c >> 5) == 6  ? 2
                              : (c >> 4) == 14 ? 3
                              : (c >> 3) == 30 ? 4
                                               : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

bool isReason(Message message)
{
    return static_cast<int>(message) >= static_cast<int>(Message::ReasonNotFound);
}

TEST(Messages, TheLanguagesAreTheCataloguesTheBuildFinds)
{
    std::set<std::string> tags;
    for (const Catalogue* catalogue : languages()) {
        ASSERT_NE(catalogue->tag, nullptr);
        tags.insert(catalogue->tag);
        // A tag picks its own catalogue, as the start of a locale's name.
        EXPECT_EQ(&languageOf(catalogue->tag), catalogue);
        EXPECT_EQ(&languageOf((std::string(catalogue->tag) + "_XX.UTF-8").c_str()), catalogue);
    }
    EXPECT_EQ(tags.size(), catalogueCount()) << "two catalogues with one tag";
    // The two the tool ships with, at least: a language more is a file more.
    EXPECT_EQ(tags.count("en"), 1u);
    EXPECT_EQ(tags.count("ja"), 1u);
    EXPECT_STREQ(defaultCatalogue().tag, "en");
    EXPECT_EQ(messageText(defaultCatalogue(), Message::Count), nullptr);
}

// Every key of every language, each form of it: a text, whole UTF-8, with
// exactly the placeholders of the default language's text (which the tool
// fills), and every one of them filled.
TEST(Messages, EveryKeyInEveryLanguageWithEveryPlaceholderFilled)
{
    for (const Catalogue* catalogue : languages()) {
        for (size_t key = 0; key < MESSAGE_COUNT; ++key) {
            const auto message = static_cast<Message>(key);
            SCOPED_TRACE(std::string(catalogue->tag) + ", key " + std::to_string(key));
            for (const int64_t count : {int64_t{0}, int64_t{1}, int64_t{2}, int64_t{13}}) {
                const char* text = messageText(*catalogue, message, count);
                ASSERT_NE(text, nullptr);
                const std::string words = text;
                EXPECT_NE(words, "");
                EXPECT_TRUE(isUtf8(words)) << words;
                const std::set<std::string> names = placeholders(words);
                std::set<std::string> wanted =
                    placeholders(messageText(defaultCatalogue(), message, count));
                std::set<std::string> compared = names;
                if (message == Message::ReasonOther) {
                    // The C library's words are English: another language
                    // may leave them out and give the number alone.
                    wanted.erase("reason");
                    compared.erase("reason");
                }
                EXPECT_EQ(compared, wanted) << words;
                std::vector<std::string> values(names.size());
                std::transform(names.begin(), names.end(), values.begin(),
                               [](const std::string& name) { return "<" + name + ">"; });
                std::vector<MessageArgument> arguments(names.size());
                std::transform(names.begin(), names.end(), values.begin(), arguments.begin(),
                               [](const std::string& name, const std::string& value) {
                                   return MessageArgument{name.c_str(), value.c_str()};
                               });
                const std::string filled = format(*catalogue, message, count, arguments);
                EXPECT_EQ(filled.find_first_of("{}"), std::string::npos) << filled;
                for (const std::string& value : values) {
                    EXPECT_NE(filled.find(value), std::string::npos) << filled;
                }
                // A sentence for a person ends its line; a reason is part of one.
                EXPECT_EQ(words.back() == '\n', !isReason(message)) << words;
            }
        }
    }
}

// English has a form for one; Japanese has none, and a count changes no word.
TEST(Messages, PluralFormsFollowTheLanguagesRule)
{
    const Catalogue& en = language("en");
    const Catalogue& ja = language("ja");
    const std::vector<MessageArgument> arguments = {
        {"count", "N"}, {"failed", "F"}, {"folder", "D"}, {"image", "I"}};
    struct Case {
        Message message;
        const char* one;
        const char* other;
    };
    const Case cases[] = {
        {Message::FilesCut, "N file cut into D\n", "N files cut into D\n"},
        {Message::FilesCutSomeFailed, "N file cut into D; F could not be written (see above)\n",
         "N files cut into D; F could not be written (see above)\n"},
        {Message::NoSetDisk, "I holds N D88 disk, but not one of the product's: nothing was cut\n",
         "I holds N D88 disks, but none of the product's: nothing was cut\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        EXPECT_EQ(format(en, c.message, 1, arguments), c.one);
        for (const int64_t count : {int64_t{0}, int64_t{2}, int64_t{13}, int64_t{-1}}) {
            EXPECT_EQ(format(en, c.message, count, arguments), c.other);
        }
        EXPECT_EQ(format(ja, c.message, 1, arguments), format(ja, c.message, 2, arguments));
    }
    // Only these three have a form for one; a language without the rule has
    // no such form, which nothing would ever show.
    for (const Catalogue* catalogue : languages()) {
        for (size_t key = 0; key < MESSAGE_COUNT; ++key) {
            const MessageText text = catalogue->textOf(static_cast<Message>(key));
            if (catalogue->isOne == nullptr) {
                EXPECT_EQ(text.one, nullptr) << catalogue->tag << ", key " << key;
            }
        }
    }
}

TEST(Messages, HelpNamesTheFormsOfEachSystem)
{
    const std::vector<MessageArgument> program = {{"program", "d88cut"}};
    const std::string posix = format(language("en"), Message::Help, 0, program);
    EXPECT_EQ(posix.substr(0, posix.find("\n\n")),
              "Usage: d88cut IMAGE\n       d88cut --help | --version");
    EXPECT_NE(posix.find("./--help"), std::string::npos);
    const std::string windows = format(language("en"), Message::HelpWindows, 0, {});
    EXPECT_EQ(windows.substr(0, windows.find("\n\n")),
              "Usage: d88cut IMAGE\n       d88cut /? | -h | --help | --version");
    EXPECT_NE(windows.find(".\\--help"), std::string::npos);
    EXPECT_EQ(windows.find("./"), std::string::npos);

    const std::string posixJa = format(language("ja"), Message::Help, 0, program);
    EXPECT_EQ(posixJa.substr(0, posixJa.find("\n\n")),
              "使い方: d88cut イメージ\n        d88cut --help | --version");
    EXPECT_NE(posixJa.find("./--help"), std::string::npos);
    const std::string windowsJa = format(language("ja"), Message::HelpWindows, 0, {});
    EXPECT_EQ(windowsJa.substr(0, windowsJa.find("\n\n")),
              "使い方: d88cut イメージ\n        d88cut /? | -h | --help | --version");
    EXPECT_NE(windowsJa.find(".\\--help"), std::string::npos);
}

// Each code the tool can meet has a reason of its own, in every language:
// none falls to the C library's words, which are English.
TEST(Messages, ReasonsForEveryCodeTheToolMeets)
{
    struct Case {
        int error;
        Message reason;
    };
    const Case cases[] = {
        {ENOENT, Message::ReasonNotFound},
        {EACCES, Message::ReasonDenied},
        {EPERM, Message::ReasonDenied},
        {EISDIR, Message::ReasonIsFolder},
        {EEXIST, Message::ReasonExists},
        {ENOTDIR, Message::ReasonNotFolder},
        {ENAMETOOLONG, Message::ReasonTooLong},
        {EROFS, Message::ReasonReadOnly},
        {ENOSPC, Message::ReasonDiskFull},
        {ESPIPE, Message::ReasonNotFile},
        {EIO, Message::ReasonIo},
        {EFBIG, Message::ReasonTooLarge},
        {ENXIO, Message::ReasonNoReader},
        {EBUSY, Message::ReasonInUse},
        {ETXTBSY, Message::ReasonInUse},
        {EINVAL, Message::ReasonInvalidName},
        {EMFILE, Message::ReasonTooManyFiles},
        {ENFILE, Message::ReasonTooManyFiles},
        {ENOMEM, Message::ReasonNoMemory},
        {ELOOP, Message::ReasonLinkLoop},
        {EDQUOT, Message::ReasonQuota},
        {EPIPE, Message::ReasonBrokenPipe},
        {EDOM, Message::ReasonOther},
        {0, Message::ReasonOther},
    };
    std::set<int> reasons;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(reasonMessage(c.error), c.reason);
        reasons.insert(static_cast<int>(c.reason));
    }
    // Every reason key is some code's.
    for (size_t key = 0; key < MESSAGE_COUNT; ++key) {
        if (isReason(static_cast<Message>(key))) {
            EXPECT_EQ(reasons.count(static_cast<int>(key)), 1u) << "key " << key;
        }
    }
    // The unknown code: the C library's words and the number in English; the
    // number alone in Japanese, which must not mix in English words.
    const std::vector<MessageArgument> unknown = {{"reason", "Numerical argument"}, {"code", "33"}};
    EXPECT_EQ(format(language("en"), Message::ReasonOther, 0, unknown),
              "Numerical argument (error 33)");
    EXPECT_EQ(format(language("ja"), Message::ReasonOther, 0, unknown),
              "システムのエラーです (エラー番号 33)");
}

// The language a run speaks: the first of LC_ALL, LC_MESSAGES and LANG that
// is set, as the C library picks the messages' locale; the name's language.
TEST(Messages, LanguageFromTheEnvironment)
{
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* tag;
    };
    const Case cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", "ja"},
        {nullptr, nullptr, "ja_JP.eucJP", "ja"},
        {nullptr, "en_US.UTF-8", "ja_JP.UTF-8", "en"},
        {nullptr, "ja", "en_US.UTF-8", "ja"},
        {"ja_JP.SJIS", "en_US.UTF-8", "en_US.UTF-8", "ja"},
        {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", "en"},
        // An empty variable is as good as none.
        {"", "", "ja_JP.UTF-8", "ja"},
        {nullptr, nullptr, nullptr, "en"},
        {nullptr, nullptr, "POSIX", "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.all ? c.all : "-") + " " + (c.messages ? c.messages : "-") +
                     " " + (c.lang ? c.lang : "-"));
        const char* const variables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        const char* const values[] = {c.all, c.messages, c.lang};
        for (int k = 0; k < 3; ++k) {
            if (values[k] != nullptr) {
                ::setenv(variables[k], values[k], 1);
            } else {
                ::unsetenv(variables[k]);
            }
        }
        char name[128];
        userLanguageName(name, sizeof name);
        EXPECT_STREQ(languageOf(name).tag, c.tag);
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        ::unsetenv(variable);
    }
}

TEST(Messages, LanguageFromTheSystemsName)
{
    struct Case {
        const char* name;
        const char* tag;
    };
    const Case cases[] = {
        {"ja_JP.UTF-8", "ja"}, {"ja_JP.eucJP", "ja"}, {"ja", "ja"},          {"ja-JP", "ja"},
        {"JA_JP", "ja"},       {"ja@x", "ja"},        {"en_US.UTF-8", "en"}, {"en-GB", "en"},
        {"C.UTF-8", "en"},     {"C", "en"},           {"POSIX", "en"},       {"", "en"},
        {"jam", "en"},         {"j", "en"},           {"xx_XX.UTF-8", "en"}, {nullptr, "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(none)");
        EXPECT_STREQ(languageOf(c.name).tag, c.tag);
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

// The numbers at their limits, the cut at the buffer's end, a zero byte that
// still counts, and the % that is no conversion the tool writes.
TEST(TextFormat, NumbersBytesAndTextAsTheCLibraryWritesThem)
{
    struct Case {
        const char* format;
        FormatValue value;
        size_t capacity;
        std::string wanted; // the bytes before the zero
        size_t length;      // the whole text's
    };
    const Case cases[] = {
        {"%lld", std::numeric_limits<int64_t>::min(), NUMBER_CAPACITY, "-9223372036854775808", 20},
        {"%zu", std::numeric_limits<uint64_t>::max(), NUMBER_CAPACITY, "18446744073709551615", 20},
        {"%lld", std::numeric_limits<int64_t>::min(), NUMBER_CAPACITY - 1, "-922337203685477580",
         20},
        {"%d", 0, 8, "0", 1},
        {"%d", -1, 8, "-1", 2},
        {" (%d)", std::numeric_limits<int32_t>::min(), 16, " (-2147483648)", 14},
        {"Disk %c.", uint8_t{0}, 16, std::string("Disk \0.", 7), 7},
        {"%c", static_cast<char>(-126), 8, "\x82", 1},
        {"%s%%", "a/b", 8, "a/b%", 4},
        {"%x %", 5, 8, "%x %", 4},
        {"[%d]", "text", 8, "[]", 2},
        {"%d", 7, 0, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        char out[32];
        std::memset(out, 'X', sizeof out);
        EXPECT_EQ(formatValues(out, c.capacity, c.format, {c.value}), c.length);
        if (c.capacity == 0) {
            EXPECT_EQ(out[0], 'X');
            continue;
        }
        EXPECT_EQ(std::string(out, c.wanted.size() + 1), c.wanted + '\0');
        EXPECT_EQ(out[c.wanted.size() + 1], 'X');
    }
}

// Text as long as what is held for one write, and past it, reaches the
// stream whole and in order.
TEST(TextFormat, StreamGetsTextOfAnyLength)
{
    for (const size_t length :
         {WRITE_CAPACITY - 1, WRITE_CAPACITY, WRITE_CAPACITY + 1, 3 * WRITE_CAPACITY}) {
        SCOPED_TRACE(length);
        const std::string path(length, 'p');
        std::FILE* stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        writeFormatted(stream, "cannot read %s: %s\n", path.c_str(), "No space");
        std::rewind(stream);
        std::string got;
        for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) {
            got.push_back(static_cast<char>(c));
        }
        (void)std::fclose(stream);
        EXPECT_EQ(got, "cannot read " + path + ": No space\n");
    }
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
