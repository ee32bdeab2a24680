// Japanese. Japanese has no plural forms: a count takes the same words.
#include "catalogue.h"

namespace {

MessageText japanese(Message message)
{
    switch (message) {
    case Message::Help:
        return text("使い方: {program} イメージ\n"
                    "        {program} --help | --version\n"
                    "\n"
                    "D88 形式のフロッピーディスクイメージを読み込み、製品の署名があるディスクを\n"
                    "見つけるたびに、そのディスク名 (A、B など) を表示します。ディスク A からは\n"
                    "プログラム PROG と音楽ファイル MUS00〜MUS11 をカレントディレクトリに\n"
                    "取り出します (同じ名前のファイルは上書きされます)。これ以外の引数は、\n"
                    "1 つだけならイメージのパスとして扱います。--help という名前のイメージは\n"
                    "./--help と指定してください。\n");
    case Message::HelpWindows:
        return text("使い方: d88cut イメージ\n"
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
        return text("使い方: {program} イメージ\n");
    case Message::Cutting:
        return text("取り出し中 ... {file}\n");
    case Message::OpenFailedReason:
        // The message before it has said that the file cannot be opened.
        return text("{path}: {reason}\n");
    case Message::CannotRead:
        return text("{path} を読み出せません: {reason}\n");
    case Message::CannotWrite:
        return text("{file} を書き込めません: {reason}\n");
    case Message::CannotRemove:
        return text("{file} を削除できません (中身は空です): {reason}\n");
    case Message::IsTheImage:
        return text("{file} を書き込めません: 読み込み中のイメージそのものです\n");
    case Message::ShortRead:
        return text("{file}: {length} バイトのうち {got} バイトしか読み出せませんでした\n");
    case Message::CannotWriteOutput:
        return text("標準出力に書き込めません: {reason}\n");
    case Message::DropHint:
        return text("d88cut は D88 ディスクイメージからプログラムと音楽のファイルを取り出します。\n"
                    "\n"
                    "D88 イメージ (いくつでも) を d88cut.exe にドラッグ＆ドロップすると、\n"
                    "イメージと同じ場所に同じ名前のフォルダーを作り、そこへ取り出します。\n"
                    "コマンドプロンプトで  d88cut イメージ  と実行することもできます。\n"
                    "詳しい使い方は  d88cut /?  で表示されます。\n");
    case Message::FilesCut:
        return text("{folder} に {count} 個のファイルを取り出しました。\n");
    case Message::FilesCutSomeFailed:
        return text("{folder} に {count} 個のファイルを取り出しました。"
                    "{failed} 個は書き込めませんでした (理由は上のとおりです)。\n");
    case Message::NoFileWritten:
        return text("{folder} にファイルを書き込めませんでした (理由は上のとおりです)。\n");
    case Message::NotD88:
        return text("{image} は D88 イメージではありません。何も取り出していません。\n");
    case Message::NoSetDisk:
        return text("{image} には D88 のディスクが {count} 枚ありますが、この製品のディスクでは"
                    "ありません。何も取り出していません。\n");
    case Message::NoDiskA:
        return text("{image} には製品のディスクがありますが、ファイルを取り出すディスク A が"
                    "ありません。何も取り出していません。\n");
    case Message::DiskAUnreadable:
        return text("{image} のディスク A からファイルを読み出せませんでした。"
                    "何も取り出していません。\n");
    case Message::FolderNotMade:
        return text("フォルダー {folder} を作成できません: {reason}。何も取り出していません。\n");
    case Message::FolderNotEntered:
        return text("フォルダー {folder} を開けません: {reason}。何も取り出していません。\n");
    case Message::FolderHasNoImage:
        return text("{folder} には D88 イメージ (.d88、.d77、.88d) がありません。"
                    "何も取り出していません。\n");
    case Message::NotAFile:
        return text("{image} はファイルではなくデバイスです。何も取り出していません。\n");
    case Message::SameImageAgain:
        return text("{image} は前のイメージと同じファイルです。取り出すのは一度だけです。\n");
    case Message::IsAnotherImage:
        return text("{file} を書き込めません: 一緒に渡されたイメージのひとつです\n");
    case Message::FileNotFound:
        return text("{file} は取り出していません: ディスク A から読み出せませんでした。\n");
    case Message::FileNotWritten:
        return text("{file} は取り出していません: 書き込めませんでした (理由は上のとおりです)。\n");
    case Message::OlderFileLeft:
        return text("{folder} の {file} は以前からある古いファイルで、"
                    "このイメージのものではありません。\n");
    case Message::SummaryAllCut:
        return text("{count} 個のイメージをすべて取り出しました。\n");
    case Message::SummarySomeNotCut:
        return text("{count} 個のイメージのうち {cut} 個を取り出しました。"
                    "取り出せなかった (または一部しか取り出せなかった) {failed} 個:\n");
    case Message::PressAKey:
        return text("Enter キーを押すと、このウィンドウを閉じます。\n");
    case Message::ReasonNotFound:
        return text("ファイルまたはフォルダーが見つかりません");
    case Message::ReasonDenied:
        return text("アクセスが拒否されました");
    case Message::ReasonIsFolder:
        return text("ファイルではなくフォルダーです");
    case Message::ReasonExists:
        return text("同じ名前のファイルがすでにあります");
    case Message::ReasonNotFolder:
        return text("パスの途中にフォルダーでないものがあります");
    case Message::ReasonTooLong:
        return text("ファイル名が長すぎます");
    case Message::ReasonReadOnly:
        return text("書き込みが禁止されています");
    case Message::ReasonDiskFull:
        return text("ディスクの空き容量が足りません");
    case Message::ReasonNotFile:
        return text("通常のファイルではありません");
    case Message::ReasonIo:
        return text("ディスクの読み書きに失敗しました");
    case Message::ReasonTooLarge:
        return text("ファイルが大きすぎます");
    case Message::ReasonNoReader:
        return text("相手のいない装置またはパイプです");
    case Message::ReasonInUse:
        return text("ほかのプログラムが使用中です");
    case Message::ReasonInvalidName:
        return text("ファイル名として使えない名前です");
    case Message::ReasonTooManyFiles:
        return text("開いているファイルが多すぎます");
    case Message::ReasonNoMemory:
        return text("メモリが足りません");
    case Message::ReasonLinkLoop:
        return text("シンボリックリンクが多すぎるか、循環しています");
    case Message::ReasonQuota:
        return text("ディスクの使用量の上限を超えました");
    case Message::ReasonBrokenPipe:
        return text("パイプの読み手がいなくなりました");
    case Message::ReasonOther:
        return text("システムのエラーです (エラー番号 {code})");
    case Message::Count:
        break;
    }
    return text(nullptr);
}

} // namespace

extern const Catalogue CATALOGUE_ja = {"ja", nullptr, japanese};
