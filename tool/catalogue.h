// The words the tool says to a person, in English and in Japanese: one table
// per language, keyed by meaning, each entry a whole sentence with named
// placeholders ({count}, {folder}). Bytes that programs read (the usage line,
// the two Shift_JIS messages, the cutting lines, --version) are not here:
// they stay the same in every language.
#ifndef D88CUT_TOOL_CATALOGUE_H
#define D88CUT_TOOL_CATALOGUE_H

#include <cstddef>
#include <cstdint>

enum class Language { English, Japanese };

// The language for a locale or language name as the system gives it
// ("ja_JP.UTF-8", "ja-JP", "ja"): Japanese for Japanese, English for any
// other and for none.
Language languageOf(const char* name);

enum class Message {
    Help,               // {program}: the help on POSIX
    HelpWindows,        // the help on Windows
    OpenFailedReason,   // {path} {reason}: after the open failure, on a terminal
    DropHint,           // started from Explorer without an image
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
    FileNotFound,       // {file}: its first sector is not on disk A
    FileNotWritten,     // {file}: announced, then not written
    OlderFileLeft,      // {file} {folder}: a file of that name from before
    SummaryAllCut,      // {count}, plural by count
    SummarySomeNotCut,  // {count} {cut} {failed}, plural by count; the images follow
    PressAnyKey,
    // The system's reasons, for the errno codes a person meets.
    ReasonNotFound,
    ReasonDenied,
    ReasonIsFolder,
    ReasonExists,
    ReasonNotFolder,
    ReasonTooLong,
    ReasonReadOnly,
    ReasonDiskFull,
    ReasonNotFile,
    ReasonOther, // {reason}: the C library's text for any other code
    Count
};

// The text of a message in a language: the singular where the language's
// plural rule makes count one, else the plural. nullptr only for Count.
const char* messageText(Language language, Message message, int64_t count = 0);

// The key for an errno-style code; ReasonOther when the table has none.
Message reasonMessage(int error);

struct MessageArgument {
    const char* name;
    const char* value;
};

// Writes the text with each {name} replaced by its argument's value (a
// placeholder without one stays as it is) into out, always NUL-terminated;
// the length the whole text needs, so a result of capacity or more means
// that it was cut short.
size_t formatMessage(char* out, size_t capacity, const char* text, const MessageArgument* arguments,
                     size_t argumentCount);

#endif
