// The words the tool says to a person, one catalogue per language, keyed by
// meaning: each text a whole sentence with named placeholders ({count},
// {folder}). A language is one file in tool/languages/, which the build finds
// and lists (languages.inc); nothing else names it. Bytes that programs read
// (the usage line and the other lines of the messages table, the two
// Shift_JIS messages, the cutting lines, --version) are not here: they stay
// the same in every language.
//
// To add a message: a key below, then its text in each file of
// tool/languages/, as phrase("...") or plural("...", "...") (the compiler
// names a language that lacks it).
#ifndef D88CUT_TOOL_CATALOGUE_H
#define D88CUT_TOOL_CATALOGUE_H

#include <cstddef>
#include <cstdint>

enum class Message {
    Help,               // {program}: the help on POSIX
    HelpWindows,        // the help on Windows
    Usage,              // {program}: not exactly one argument
    Cutting,            // {file}: before each file is written
    OpenFailedReason,   // {path} {reason}: after the open failure message
    CannotRead,         // {path} {reason}: a read of the image failed
    CannotWrite,        // {file} {reason}
    CannotRemove,       // {file} {reason}: the emptied file is left
    IsTheImage,         // {file}: the output would be the image itself
    ShortRead,          // {file} {got} {length}: a run ended early
    CannotWriteOutput,  // {reason}: standard output failed
    DropHint,           // started for the user without an image
    FilesCut,           // {count} {folder}, plural by count
    FilesCutSomeFailed, // {count} {failed} {folder}, plural by count
    NoFileWritten,      // {folder}
    NotD88,             // {image}
    NoSetDisk,          // {image} {count}, plural by count
    NoDiskA,            // {image}
    DiskAUnreadable,    // {image}
    FolderNotMade,      // {folder} {reason}
    FolderNotEntered,   // {folder} {reason}
    FolderHasNoImage,   // {folder}: a dropped folder without an image in it
    NotAFile,           // {image}: a device or a pipe
    SameImageAgain,     // {image}: given twice in one drop
    FileNotFound,       // {file}: it could not be read from disk A
    FileNotWritten,     // {file}: announced, then not written
    FileCutShort,       // {file} {got} {length}: written with the bytes that could be read
    LaterDiskAReplaced, // {image} {count}: more than one disk A, the last one's files kept
    SummaryAllCut,      // {count}, plural by count
    SummarySomeNotCut,  // {count} {cut} {failed}, plural by count; the images follow
    PressAKey,          // the drop window's last line
    // The system's reasons, for the errno codes the tool can meet.
    ReasonNotFound,
    ReasonDenied,
    ReasonIsFolder,
    ReasonExists,
    ReasonNotFolder,
    ReasonTooLong,
    ReasonReadOnly,
    ReasonDiskFull,
    ReasonNotFile,
    ReasonIo,
    ReasonTooLarge,
    ReasonNoReader,
    ReasonInUse,
    ReasonInvalidName,
    ReasonTooManyFiles,
    ReasonNoMemory,
    ReasonLinkLoop,
    ReasonQuota,
    ReasonBrokenPipe,
    ReasonOther, // {reason} {code}: the C library's text and the number, for any other code
    Count
};

constexpr size_t MESSAGE_COUNT = static_cast<size_t>(Message::Count);

// A message's text in one language: the form for any count, and the form
// for a count the language's rule calls one (nullptr where it has none).
struct MessageText {
    const char* other;
    const char* one;
};

constexpr MessageText phrase(const char* any)
{
    return {any, nullptr};
}

constexpr MessageText plural(const char* one, const char* other)
{
    return {other, one};
}

struct Catalogue {
    // The language part of a locale's name that picks this catalogue ("ja"
    // for "ja_JP.UTF-8" and "ja-JP").
    const char* tag;
    // True for a count that takes the "one" form; nullptr for a language
    // without one.
    bool (*isOne)(int64_t count);
    // The text of each key; a missing key fails the build (-Wswitch).
    MessageText (*textOf)(Message message);
};

// Every language the tool has, in the order of their tags; the default,
// English, among them.
size_t catalogueCount();
const Catalogue& catalogueAt(size_t index);
const Catalogue& defaultCatalogue();

// The catalogue for a locale or language name as the system gives it
// ("ja_JP.UTF-8", "ja-JP", "ja"): the one whose tag is its language part,
// else the default.
const Catalogue& languageOf(const char* name);

// The text of a message: the "one" form where the language's rule makes
// count one and the message has that form, else the other. nullptr only for
// Count.
const char* messageText(const Catalogue& language, Message message, int64_t count = 0);

// The key for an errno-style code; ReasonOther when no key has it.
Message reasonMessage(int error);

struct MessageArgument {
    const char* name = nullptr;
    const char* value = nullptr;
    // True for the tool's own words (a reason), which a terminal gets in its
    // character set as the sentence around them; false for what the user
    // gave (a path), which goes out as it came.
    bool words = false;
};

// Writes the text with each {name} replaced by its argument's value (a
// placeholder without one stays as it is) into out, always NUL-terminated;
// the length the whole text needs, so a result of capacity or more means
// that it was cut short.
size_t formatMessage(char* out, size_t capacity, const char* text, const MessageArgument* arguments,
                     size_t argumentCount);

#endif
