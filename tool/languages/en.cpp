// English, the tool's default language. The lines of the messages table
// read as the tool writes them into a file or a pipe; the reasons as the C
// library words them, where it has words for them.
#include "catalogue.h"

namespace {

// The test the catalogue at the end of this file carries for choosing between the two forms of a
// plural() text. It holds for exactly 1, so 0 goes with the many: "1 file cut", but "0 files cut"
// and "13 files cut".
bool isOne(int64_t count)
{
    return count == 1;
}

// Gives the text of one message with its fields still in braces. The fields are named, not
// numbered, so another language may put them in another order, but the names have to be spelled as
// they are there. Texts that are whole lines end in a line break; the Reason ones do not, because
// they go into the {reason} of such a line.
MessageText english(Message message)
{
    switch (message) {
    // MUS00 to MUS11 are the twelve files of MUSIC_FILES in job.h, written out here and in the
    // other help texts; a change to that table has to be carried into each. The second line is
    // indented by seven spaces, the width of "Usage: ".
    case Message::Help:
        return phrase(
            "Usage: {program} IMAGE\n"
            "       {program} --help | --version\n"
            "\n"
            "Reads the D88 floppy-disk image IMAGE, reports each of its disks that carries\n"
            "the product's signature with the disk's letter, and from the disk lettered A\n"
            "cuts the program file PROG and the music files MUS00 to MUS11 into the current\n"
            "directory, replacing files of the same names. Any other single argument is the\n"
            "image's path: give an image named --help as ./--help.\n");
    // Here the program's name is fixed, not a field. Each backslash is doubled for the compiler
    // and shows as one: .\\--help reads .\--help.
    case Message::HelpWindows:
        return phrase(
            "Usage: d88cut IMAGE\n"
            "       d88cut /? | -h | --help | --version\n"
            "\n"
            "Reads the D88 floppy-disk image IMAGE, reports each of its disks that carries\n"
            "the product's signature with the disk's letter, and from the disk lettered A\n"
            "cuts the program file PROG and the music files MUS00 to MUS11 into the current\n"
            "folder, replacing files of the same names. Any other single argument is the\n"
            "image's path: give an image named --help as .\\--help.\n"
            "\n"
            "Images dropped onto d88cut.exe in Explorer are cut each into a folder beside\n"
            "it, named after it: C:\\Games\\game.d88 into C:\\Games\\game.\n");
    case Message::Usage:
        return phrase("Usage: {program} [d88file]\n");
    case Message::Cutting:
        return phrase("cutting ... {file}\n");
    case Message::OpenFailedReason:
        return phrase("cannot open {path}: {reason}\n");
    case Message::CannotRead:
        return phrase("cannot read {path}: {reason}\n");
    case Message::CannotWrite:
        return phrase("cannot write {file}: {reason}\n");
    case Message::CannotRemove:
        return phrase("cannot remove {file}: {reason}\n");
    case Message::IsTheImage:
        return phrase("cannot write {file}: it is the image being read\n");
    // The row's length in job.h is in bytes: a music file is 0x1000, so a run that breaks off
    // halfway reads "only 2048 of 4096 bytes".
    case Message::ShortRead:
        return phrase("{file}: only {got} of {length} bytes could be read\n");
    case Message::CannotWriteOutput:
        return phrase("cannot write standard output: {reason}\n");
    case Message::DropHint:
        return phrase("d88cut cuts the program and music files out of D88 disk images.\n"
                      "\n"
                      "Drag one or more D88 images onto d88cut.exe: each is cut into a folder\n"
                      "beside it, named after it. Or run  d88cut IMAGE  in a command prompt;\n"
                      "d88cut /?  tells more.\n");
    case Message::FilesCut:
        return plural("{count} file cut into {folder}\n", "{count} files cut into {folder}\n");
    // The two forms differ only in the noun beside {count}. The part about {failed} has no noun,
    // so it reads right for 1 as for 5 and needs no forms of its own.
    case Message::FilesCutSomeFailed:
        return plural(
            "{count} file cut into {folder}; {failed} could not be written (see above)\n",
            "{count} files cut into {folder}; {failed} could not be written (see above)\n");
    case Message::NoFileWritten:
        return phrase("no file could be written into {folder} (see above)\n");
    case Message::NotD88:
        return phrase("{image} is not a D88 image: nothing was cut\n");
    // More than the noun changes with the number ("not one of" against "none of"), so each form is
    // a whole sentence.
    case Message::NoSetDisk:
        return plural(
            "{image} holds {count} D88 disk, but not one of the product's: nothing was cut\n",
            "{image} holds {count} D88 disks, but none of the product's: nothing was cut\n");
    case Message::NoDiskA:
        return phrase("{image} holds disks of the product, but not disk A, from which the files are"
                      " cut: nothing was cut\n");
    case Message::DiskAUnreadable:
        return phrase("none of the files could be read from disk A of {image}: nothing was cut\n");
    // {reason} stands in mid-sentence here, which is why no reason may bring its own full stop or
    // line break.
    case Message::FolderNotMade:
        return phrase("cannot make the folder {folder}: {reason}; nothing was cut\n");
    case Message::FolderNotEntered:
        return phrase("cannot open the folder {folder}: {reason}; nothing was cut\n");
    case Message::FolderHasNoImage:
        return phrase("{folder} holds no D88 image (.d88, .d77, .88d): nothing was cut\n");
    case Message::NotAFile:
        return phrase("{image} is a device, not a file: nothing was cut\n");
    case Message::SameImageAgain:
        return phrase("{image} is the same file as an image before it: it is cut once\n");
    case Message::FileNotFound:
        return phrase("{file} was not cut: it could not be read from disk A\n");
    case Message::FileNotWritten:
        return phrase("{file} was not cut: it could not be written (see above)\n");
    case Message::FileCutShort:
        return phrase("{file} was cut short: only {got} of its {length} bytes could be read\n");
    // One form is enough as long as {count} is 2 or more; with 1 it would read "1 disks A". The
    // files of each disk A have the same names, hence the replacing.
    case Message::LaterDiskAReplaced:
        return phrase("{image} holds {count} disks A: the files of each replaced those of the one"
                      " before\n");
    case Message::SummaryAllCut:
        return plural("{count} image, cut\n", "{count} images, all cut\n");
    // The colon leads into a list of the images that failed. An image cut only in part belongs to
    // {failed}: of 5 images with 1 cut short and 1 not cut, 3 are cut and 2 failed.
    case Message::SummarySomeNotCut:
        return plural("{count} image: {cut} cut, {failed} not (or not in full):\n",
                      "{count} images: {cut} cut, {failed} not (or not in full):\n");
    case Message::PressAKey:
        return phrase("Press Enter to close this window.\n");
    // From here on come the reasons, pieces of a line rather than lines: "cannot write PROG:
    // Permission denied".
    case Message::ReasonNotFound:
        return phrase("No such file or directory");
    case Message::ReasonDenied:
        return phrase("Permission denied");
    case Message::ReasonIsFolder:
        return phrase("Is a directory");
    case Message::ReasonExists:
        return phrase("File exists");
    case Message::ReasonNotFolder:
        return phrase("Not a directory");
    case Message::ReasonTooLong:
        return phrase("File name too long");
    case Message::ReasonReadOnly:
        return phrase("Read-only file system");
    case Message::ReasonDiskFull:
        return phrase("No space left on device");
    // A piece for {reason}, unlike NotAFile above, which is a whole line about a dropped image.
    case Message::ReasonNotFile:
        return phrase("Not a regular file");
    case Message::ReasonIo:
        return phrase("Input/output error");
    case Message::ReasonTooLarge:
        return phrase("File too large");
    case Message::ReasonNoReader:
        return phrase("No such device or address");
    case Message::ReasonInUse:
        return phrase("The file is in use by another program");
    case Message::ReasonInvalidName:
        return phrase("The name is not valid for a file");
    case Message::ReasonTooManyFiles:
        return phrase("Too many open files");
    case Message::ReasonNoMemory:
        return phrase("Cannot allocate memory");
    case Message::ReasonLinkLoop:
        return phrase("Too many levels of symbolic links");
    case Message::ReasonQuota:
        return phrase("Disk quota exceeded");
    case Message::ReasonBrokenPipe:
        return phrase("Broken pipe");
    // The reason for errors without a text of their own. It has fields itself, {reason} and
    // {code}, which must be filled before the result goes into the {reason} of the outer line.
    case Message::ReasonOther:
        return phrase("{reason} (error {code})");
    // Count is no message. Naming it instead of writing a default lets a compiler that checks
    // switches over enums warn when a new message has no case here.
    case Message::Count:
        break;
    }
    // Reached for Count, for a value outside the enum and for a message without a case: the result
    // holds a null text, not an empty one.
    return phrase(nullptr);
}

} // namespace

// A const object at namespace scope is private to its source file unless declared extern, so the
// word is needed for other files to reach the catalogue. The two functions stay private and are
// reached through it.
extern const Catalogue CATALOGUE_en = {"en", isOne, english};
