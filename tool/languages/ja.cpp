// Japanese. Japanese has no plural forms: a count takes the same words.
#include "catalogue.h"

namespace {

// Every text here is a single phrase(), also where English has two forms, because the catalogue
// below brings no test to choose between them. Field names match the English ones, though their
// order in the sentence often differs.
MessageText japanese(Message message)
{
    switch (message) {
    // The second line is indented by eight spaces: the three characters before the colon take two
    // columns each in a console, and the colon and the space one each, so both {program} start in
    // the same column.
    case Message::Help:
        return phrase("使い方: {program} イメージ\n"
                      "        {program} --help | --version\n"
                      "\n"
                      "D88 形式のフロッピーディスクイメージを読み込み、製品の署名があるディスクを\n"
                      "見つけるたびに、そのディスク名 (A、B など) を表示します。ディスク A からは\n"
                      "プログラム PROG と音楽ファイル MUS00〜MUS11 をカレントディレクトリに\n"
                      "取り出します (同じ名前のファイルは上書きされます)。これ以外の引数は、\n"
                      "1 つだけならイメージのパスとして扱います。--help という名前のイメージは\n"
                      "./--help と指定してください。\n");
    // As in English the name is fixed and the backslashes are doubled. The closing example shows
    // that the folder takes the image's name without its extension.
    case Message::HelpWindows:
        return phrase(
            "使い方: d88cut イメージ\n"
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
            "(C:\\Games\\game.d88 なら C:\\Games\\game)。\n");
    case Message::Usage:
        return phrase("使い方: {program} イメージ\n");
    case Message::Cutting:
        return phrase("取り出し中 ... {file}\n");
    case Message::OpenFailedReason:
        // The message before it has said that the file cannot be opened.
        return phrase("{path}: {reason}\n");
    case Message::CannotRead:
        return phrase("{path} を読み出せません: {reason}\n");
    case Message::CannotWrite:
        return phrase("{file} を書き込めません: {reason}\n");
    // Says more than the English line: the file that could not be removed is empty. That makes the
    // message right only for a file with nothing in it, so it should not be used for one that has
    // content.
    case Message::CannotRemove:
        return phrase("{file} を削除できません (中身は空です): {reason}\n");
    case Message::IsTheImage:
        return phrase("{file} を書き込めません: 読み込み中のイメージそのものです\n");
    // {length} comes before {got}, the reverse of English: "of 4096 bytes, only 2048". Filling the
    // fields by position would swap the two numbers.
    case Message::ShortRead:
        return phrase("{file}: {length} バイトのうち {got} バイトしか読み出せませんでした\n");
    case Message::CannotWriteOutput:
        return phrase("標準出力に書き込めません: {reason}\n");
    case Message::DropHint:
        return phrase(
            "d88cut は D88 ディスクイメージからプログラムと音楽のファイルを取り出します。\n"
            "\n"
            "D88 イメージ (いくつでも) を d88cut.exe にドラッグ＆ドロップすると、\n"
            "イメージと同じ場所に同じ名前のフォルダーを作り、そこへ取り出します。\n"
            "コマンドプロンプトで  d88cut イメージ  と実行することもできます。\n"
            "詳しい使い方は  d88cut /?  で表示されます。\n");
    // The counter word after {count} fits 1 as well as 13, so one form does. Files and images are
    // counted with this word, disks with another, the one for flat things.
    case Message::FilesCut:
        return phrase("{folder} に {count} 個のファイルを取り出しました。\n");
    case Message::FilesCutSomeFailed:
        return phrase("{folder} に {count} 個のファイルを取り出しました。"
                      "{failed} 個は書き込めませんでした (理由は上のとおりです)。\n");
    case Message::NoFileWritten:
        return phrase("{folder} にファイルを書き込めませんでした (理由は上のとおりです)。\n");
    case Message::NotD88:
        return phrase("{image} は D88 イメージではありません。何も取り出していません。\n");
    case Message::NoSetDisk:
        return phrase("{image} には D88 のディスクが {count} 枚ありますが、この製品のディスクでは"
                      "ありません。何も取り出していません。\n");
    case Message::NoDiskA:
        return phrase("{image} には製品のディスクがありますが、ファイルを取り出すディスク A が"
                      "ありません。何も取り出していません。\n");
    case Message::DiskAUnreadable:
        return phrase("{image} のディスク A からファイルを読み出せませんでした。"
                      "何も取り出していません。\n");
    // The full stop after {reason} belongs to this line, so the reasons below have none.
    case Message::FolderNotMade:
        return phrase("フォルダー {folder} を作成できません: {reason}。何も取り出していません。\n");
    case Message::FolderNotEntered:
        return phrase("フォルダー {folder} を開けません: {reason}。何も取り出していません。\n");
    case Message::FolderHasNoImage:
        return phrase("{folder} には D88 イメージ (.d88、.d77、.88d) がありません。"
                      "何も取り出していません。\n");
    case Message::NotAFile:
        return phrase("{image} はファイルではなくデバイスです。何も取り出していません。\n");
    case Message::SameImageAgain:
        return phrase("{image} は前のイメージと同じファイルです。取り出すのは一度だけです。\n");
    case Message::FileNotFound:
        return phrase("{file} は取り出していません: ディスク A から読み出せませんでした。\n");
    case Message::FileNotWritten:
        return phrase(
            "{file} は取り出していません: 書き込めませんでした (理由は上のとおりです)。\n");
    case Message::FileCutShort:
        return phrase("{file} は一部だけ取り出しました: {length} バイトのうち {got} バイトしか"
                      "読み出せませんでした。\n");
    // Speaks of a later disk's files replacing those of an earlier one, so it too supposes at
    // least two disks A.
    case Message::LaterDiskAReplaced:
        return phrase("{image} にはディスク A が {count} 枚あります。後のディスクのファイルで"
                      "前のディスクのファイルを置き換えました。\n");
    case Message::SummaryAllCut:
        return phrase("{count} 個のイメージをすべて取り出しました。\n");
    // {failed} is put last, right before the colon, so that the list that follows reads as the
    // images not cut, or cut only in part.
    case Message::SummarySomeNotCut:
        return phrase("{count} 個のイメージのうち {cut} 個を取り出しました。"
                      "取り出せなかった (または一部しか取り出せなかった) {failed} 個:\n");
    case Message::PressAKey:
        return phrase("Enter キーを押すと、このウィンドウを閉じます。\n");
    // The reasons are worded for the user and do not translate the English ones word for word;
    // some say more or cover more, so compare the meaning when changing either.
    case Message::ReasonNotFound:
        return phrase("ファイルまたはフォルダーが見つかりません");
    case Message::ReasonDenied:
        return phrase("アクセスが拒否されました");
    case Message::ReasonIsFolder:
        return phrase("ファイルではなくフォルダーです");
    case Message::ReasonExists:
        return phrase("同じ名前のファイルがすでにあります");
    // Tells that something along the path is not a folder, where English says only "Not a
    // directory".
    case Message::ReasonNotFolder:
        return phrase("パスの途中にフォルダーでないものがあります");
    case Message::ReasonTooLong:
        return phrase("ファイル名が長すぎます");
    // Says that writing is forbidden, without naming a file system, so it also suits a
    // write-protected disk.
    case Message::ReasonReadOnly:
        return phrase("書き込みが禁止されています");
    case Message::ReasonDiskFull:
        return phrase("ディスクの空き容量が足りません");
    case Message::ReasonNotFile:
        return phrase("通常のファイルではありません");
    case Message::ReasonIo:
        return phrase("ディスクの読み書きに失敗しました");
    case Message::ReasonTooLarge:
        return phrase("ファイルが大きすぎます");
    // A device or pipe with nobody at the other end. ReasonBrokenPipe below is the other case, a
    // reader that was there and has gone.
    case Message::ReasonNoReader:
        return phrase("相手のいない装置またはパイプです");
    case Message::ReasonInUse:
        return phrase("ほかのプログラムが使用中です");
    case Message::ReasonInvalidName:
        return phrase("ファイル名として使えない名前です");
    case Message::ReasonTooManyFiles:
        return phrase("開いているファイルが多すぎます");
    case Message::ReasonNoMemory:
        return phrase("メモリが足りません");
    // Names both causes, too many links and links that run in a circle, since the system reports
    // the two as one error.
    case Message::ReasonLinkLoop:
        return phrase("シンボリックリンクが多すぎるか、循環しています");
    case Message::ReasonQuota:
        return phrase("ディスクの使用量の上限を超えました");
    case Message::ReasonBrokenPipe:
        return phrase("パイプの読み手がいなくなりました");
    // Unlike English this has no {reason}, only the number: error 5 reads as a system error with
    // the number 5 in brackets. Whatever text is supplied for {reason} does not show.
    case Message::ReasonOther:
        return phrase("システムのエラーです (エラー番号 {code})");
    // Listed for the same reason as in English: without a default, a message left untranslated can
    // be noticed by the compiler.
    case Message::Count:
        break;
    }
    // A message without a case here yields a null text; this function does not fall back to the
    // English one.
    return phrase(nullptr);
}

} // namespace

// The null stands where English has isOne: there is no test for the singular. A plural() text
// added above would have nothing to choose its form by, so keep to phrase() or supply a test with
// it.
extern const Catalogue CATALOGUE_ja = {"ja", nullptr, japanese};
