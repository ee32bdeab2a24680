#include "catalogue.h"

#include <cerrno>
#include <cstring>

namespace {

// One entry: the sentence when the count is one, and otherwise. A message
// without a count has the same text in both.
struct Entry {
    const char* one;
    const char* other;
};

constexpr size_t MESSAGE_COUNT = static_cast<size_t>(Message::Count);

#define SAME(text)                                                                                 \
    {                                                                                              \
        text, text                                                                                 \
    }

const Entry ENGLISH[MESSAGE_COUNT] = {
    // Help
    SAME("Usage: {program} IMAGE\n"
         "       {program} --help | --version\n"
         "\n"
         "Reads the D88 floppy-disk image IMAGE, reports each of its disks that carries\n"
         "the product's signature with the disk's letter, and from the disk lettered A\n"
         "cuts the program file PROG and the music files MUS00 to MUS11 into the current\n"
         "directory, replacing files of the same names. Any other single argument is the\n"
         "image's path: give an image named --help as ./--help.\n"),
    // HelpWindows
    SAME("Usage: d88cut IMAGE\n"
         "       d88cut /? | -h | --help | --version\n"
         "\n"
         "Reads the D88 floppy-disk image IMAGE, reports each of its disks that carries\n"
         "the product's signature with the disk's letter, and from the disk lettered A\n"
         "cuts the program file PROG and the music files MUS00 to MUS11 into the current\n"
         "folder, replacing files of the same names. Any other single argument is the\n"
         "image's path: give an image named --help as .\\--help.\n"
         "\n"
         "Images dropped onto d88cut.exe in Explorer are cut each into a folder beside\n"
         "it, named after it: C:\\Games\\game.d88 into C:\\Games\\game.\n"),
    // OpenFailedReason
    SAME("cannot open {path}: {reason}\n"),
    // DropHint
    SAME("d88cut cuts the program and music files out of D88 disk images.\n"
         "\n"
         "Drag one or more D88 images onto d88cut.exe: each is cut into a folder\n"
         "beside it, named after it. Or run  d88cut IMAGE  in a command prompt;\n"
         "d88cut /?  tells more.\n"),
    // FilesCut
    {"{count} file cut into {folder}\n", "{count} files cut into {folder}\n"},
    // FilesCutSomeFailed
    {"{count} file cut into {folder}; {failed} could not be written (see above)\n",
     "{count} files cut into {folder}; {failed} could not be written (see above)\n"},
    // NoFileWritten
    SAME("no file could be written into {folder} (see above)\n"),
    // NotD88
    SAME("{image} is not a D88 image: nothing was cut\n"),
    // NoSetDisk
    {"{image} holds {count} D88 disk, but not one of the product's: nothing was cut\n",
     "{image} holds {count} D88 disks, but none of the product's: nothing was cut\n"},
    // NoDiskA
    SAME("{image} holds disks of the product, but not disk A, from which the files are cut:"
         " nothing was cut\n"),
    // DiskAUnreadable
    SAME("none of the files could be read from disk A of {image}: nothing was cut\n"),
    // FolderNotMade
    SAME("cannot make the folder {folder}: {reason}; nothing was cut\n"),
    // FolderNotEntered
    SAME("cannot open the folder {folder}: {reason}; nothing was cut\n"),
    // FolderHasNoImage
    SAME("{folder} holds no D88 image (.d88, .d77, .88d): nothing was cut\n"),
    // NotAFile
    SAME("{image} is a device, not a file: nothing was cut\n"),
    // SameImageAgain
    SAME("{image} is the same file as an image before it: it is cut once\n"),
    // FileNotFound
    SAME("{file} was not cut: its first sector is not on disk A\n"),
    // FileNotWritten
    SAME("{file} was not cut: it could not be written (see above)\n"),
    // OlderFileLeft
    SAME("{folder} still holds an older {file}, not from this image\n"),
    // SummaryAllCut
    {"{count} image, cut\n", "{count} images, all cut\n"},
    // SummarySomeNotCut
    {"{count} image: {cut} cut, {failed} not (or not in full):\n",
     "{count} images: {cut} cut, {failed} not (or not in full):\n"},
    // PressAnyKey
    SAME("Press any key to close this window.\n"),
    // The reasons, worded as the C library words them.
    SAME("No such file or directory"),
    SAME("Permission denied"),
    SAME("Is a directory"),
    SAME("File exists"),
    SAME("Not a directory"),
    SAME("File name too long"),
    SAME("Read-only file system"),
    SAME("No space left on device"),
    SAME("Not a regular file"),
    SAME("{reason}"),
};

const Entry JAPANESE[MESSAGE_COUNT] = {
    // Help
    SAME("使い方: {program} イメージ\n"
         "        {program} --help | --version\n"
         "\n"
         "D88 形式のフロッピーディスクイメージを読み込み、製品の署名があるディスクを\n"
         "見つけるたびに、そのディスク名 (A、B など) を表示します。ディスク A からは\n"
         "プログラム PROG と音楽ファイル MUS00〜MUS11 をカレントディレクトリに\n"
         "取り出します (同じ名前のファイルは上書きされます)。これ以外の引数は、\n"
         "1 つだけならイメージのパスとして扱います。--help という名前のイメージは\n"
         "./--help と指定してください。\n"),
    // HelpWindows
    SAME("使い方: d88cut イメージ\n"
         "        d88cut /? | -h | --help | --version\n"
         "\n"
         "D88 形式のフロッピーディスクイメージを読み込み、製品の署名があるディスクを\n"
         "見つけるたびに、そのディスク名 (A、B など) を表示します。ディスク A からは\n"
         "プログラム PROG と音楽ファイル MUS00〜MUS11 を現在のフォルダーに取り出します\n"
         "(同じ名前のファイルは上書きされます)。これ以外の引数は、1 つだけなら\n"
         "イメージのパスとして扱います。--help という名前のイメージは .\\--help と\n"
         "指定してください。\n"
         "\n"
         "エクスプローラーでイメージを d88cut.exe にドロップすると、イメージと同じ場所に\n"
         "同じ名前のフォルダーを作り、そこへ取り出します\n"
         "(C:\\Games\\game.d88 なら C:\\Games\\game)。\n"),
    // OpenFailedReason
    SAME("{path} を開けません: {reason}\n"),
    // DropHint
    SAME("d88cut は D88 ディスクイメージからプログラムと音楽のファイルを取り出します。\n"
         "\n"
         "D88 イメージ (いくつでも) を d88cut.exe にドラッグ＆ドロップすると、\n"
         "イメージと同じ場所に同じ名前のフォルダーを作り、そこへ取り出します。\n"
         "コマンドプロンプトで  d88cut イメージ  と実行することもできます。\n"
         "詳しい使い方は  d88cut /?  で表示されます。\n"),
    // FilesCut
    SAME("{folder} に {count} 個のファイルを取り出しました。\n"),
    // FilesCutSomeFailed
    SAME("{folder} に {count} 個のファイルを取り出しました。"
         "{failed} 個は書き込めませんでした (理由は上のとおりです)。\n"),
    // NoFileWritten
    SAME("{folder} にファイルを書き込めませんでした (理由は上のとおりです)。\n"),
    // NotD88
    SAME("{image} は D88 イメージではありません。何も取り出していません。\n"),
    // NoSetDisk
    SAME("{image} には D88 のディスクが {count} 枚ありますが、この製品のディスクでは"
         "ありません。何も取り出していません。\n"),
    // NoDiskA
    SAME("{image} には製品のディスクがありますが、ファイルを取り出すディスク A が"
         "ありません。何も取り出していません。\n"),
    // DiskAUnreadable
    SAME("{image} のディスク A からファイルを読み出せませんでした。"
         "何も取り出していません。\n"),
    // FolderNotMade
    SAME("フォルダー {folder} を作成できません: {reason}。何も取り出していません。\n"),
    // FolderNotEntered
    SAME("フォルダー {folder} を開けません: {reason}。何も取り出していません。\n"),
    // FolderHasNoImage
    SAME("{folder} には D88 イメージ (.d88、.d77、.88d) がありません。"
         "何も取り出していません。\n"),
    // NotAFile
    SAME("{image} はファイルではなくデバイスです。何も取り出していません。\n"),
    // SameImageAgain
    SAME("{image} は前のイメージと同じファイルです。取り出すのは一度だけです。\n"),
    // FileNotFound
    SAME("{file} は取り出していません: ディスク A にその最初のセクターがありません。\n"),
    // FileNotWritten
    SAME("{file} は取り出していません: 書き込めませんでした (理由は上のとおりです)。\n"),
    // OlderFileLeft
    SAME("{folder} の {file} は以前からある古いファイルで、このイメージのものではありません。\n"),
    // SummaryAllCut
    SAME("{count} 個のイメージをすべて取り出しました。\n"),
    // SummarySomeNotCut
    SAME("{count} 個のイメージのうち {cut} 個を取り出しました。"
         "取り出せなかった (または一部しか取り出せなかった) {failed} 個:\n"),
    // PressAnyKey
    SAME("何かキーを押すと、このウィンドウを閉じます。\n"),
    SAME("ファイルまたはフォルダーが見つかりません"),
    SAME("アクセスが拒否されました"),
    SAME("ファイルではなくフォルダーです"),
    SAME("同じ名前のファイルがすでにあります"),
    SAME("パスの途中にフォルダーでないものがあります"),
    SAME("ファイル名が長すぎます"),
    SAME("書き込みが禁止されています"),
    SAME("ディスクの空き容量が足りません"),
    SAME("通常のファイルではありません"),
    SAME("システムのエラー ({reason})"),
};

#undef SAME

bool isNameEnd(char c)
{
    return c == '\0' || c == '_' || c == '-' || c == '.' || c == '@';
}

// The argument named by a placeholder "{name}" at p, with the name's length;
// nullptr when p starts none or names no argument.
const MessageArgument* placeholderAt(const char* p, const MessageArgument* arguments,
                                     size_t argumentCount, size_t& nameLength)
{
    if (*p != '{') {
        return nullptr;
    }
    const char* close = std::strchr(p + 1, '}');
    if (close == nullptr) {
        return nullptr;
    }
    nameLength = static_cast<size_t>(close - p - 1);
    for (size_t k = 0; k < argumentCount; ++k) {
        if (std::strlen(arguments[k].name) == nameLength &&
            std::strncmp(arguments[k].name, p + 1, nameLength) == 0) {
            return &arguments[k];
        }
    }
    return nullptr;
}

} // namespace

Language languageOf(const char* name)
{
    if (name == nullptr) {
        return Language::English;
    }
    const bool ja = (name[0] == 'j' || name[0] == 'J') && (name[1] == 'a' || name[1] == 'A') &&
                    isNameEnd(name[2]);
    return ja ? Language::Japanese : Language::English;
}

const char* messageText(Language language, Message message, int64_t count)
{
    const auto index = static_cast<size_t>(message);
    if (index >= MESSAGE_COUNT) {
        return nullptr;
    }
    const Entry& entry = (language == Language::Japanese ? JAPANESE : ENGLISH)[index];
    // English has one singular; Japanese has no plural, so its two agree.
    return count == 1 ? entry.one : entry.other;
}

Message reasonMessage(int error)
{
    switch (error) {
    case ENOENT:
        return Message::ReasonNotFound;
    case EACCES:
    case EPERM:
        return Message::ReasonDenied;
    case EISDIR:
        return Message::ReasonIsFolder;
    case EEXIST:
        return Message::ReasonExists;
    case ENOTDIR:
        return Message::ReasonNotFolder;
    case ENAMETOOLONG:
        return Message::ReasonTooLong;
    case EROFS:
        return Message::ReasonReadOnly;
    case ENOSPC:
        return Message::ReasonDiskFull;
    case ESPIPE:
        return Message::ReasonNotFile;
    default:
        return Message::ReasonOther;
    }
}

size_t formatMessage(char* out, size_t capacity, const char* text, const MessageArgument* arguments,
                     size_t argumentCount)
{
    size_t length = 0;
    auto put = [&](const char* from, size_t count) {
        for (size_t i = 0; i < count; ++i, ++length) {
            if (length + 1 < capacity) {
                out[length] = from[i];
            }
        }
    };
    for (const char* p = text; *p != '\0';) {
        size_t nameLength = 0;
        const MessageArgument* found = placeholderAt(p, arguments, argumentCount, nameLength);
        if (found != nullptr) {
            put(found->value, std::strlen(found->value));
            p += nameLength + 2;
        } else {
            put(p, 1);
            ++p;
        }
    }
    if (capacity > 0) {
        out[length < capacity ? length : capacity - 1] = '\0';
    }
    return length;
}
