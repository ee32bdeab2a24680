#include "drop.h"

#include "console.h"
#include "cut.h"
#include "folder.h"
#include "image_survey.h"
#include "output_folder.h"
#include "path_limits.h"
#include "product.h"
#include "tell.h"
#include "text_format.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// What a name given to the drop, or found in a folder given, turned out to be.
enum class ItemKind {
    Image,       // a file, cut as an image
    Unopenable,  // missing, or not to be opened: the tool's message and the reason
    Device,      // a device or a pipe: never read as an image
    EmptyFolder, // a folder with no image in it or below it
    Again,       // the same file as an image before it
};

struct Item {
    ItemKind kind;
    std::string shown;   // as the user would write it, for the window
    std::string exact;   // the path that reaches the very file
    int error = 0;       // why an Unopenable one could not be opened, or listed
    bool listed = false; // a folder, whose listing failed
    bool cut = false;    // all thirteen files were written whole (or, Again, they were before)
};

// Everything a drop knows before its first cut.
struct Drop {
    std::vector<Item> items;
    std::vector<FileIdentity> images; // each image is cut once
    // The reader that surveys each image before it is cut; on the heap, as
    // its buffer is too large for the stack, and made with the drop, so that
    // a tool that never drops carries none of it.
    std::unique_ptr<D88Image> surveyed = std::make_unique<D88Image>();
};

void writeLine(const char* text)
{
    static char line[PATH_BYTES + 2];
    const size_t length = formatText(line, sizeof line, "%s\n", text);
    console::writeText(stdout, line, length < sizeof line ? length : sizeof line - 1);
}

std::string joined(const std::string& folder, const char* name)
{
    std::string path = folder;
    if (path.empty() || (path.back() != '/' && path.back() != PATH_SEPARATOR)) {
        path += PATH_SEPARATOR;
    }
    return path + name;
}

// The names that a folder's images carry, in any letter case, as the page
// takes them: ".d88" alone too.
bool isImageName(const std::string& name)
{
    static const char* const extensions[] = {".d88", ".d77", ".88d"};
    if (name.size() < 4) {
        return false;
    }
    const char* end = name.c_str() + name.size() - 4;
    return std::any_of(std::begin(extensions), std::end(extensions), [&](const char* extension) {
        for (size_t i = 0; i < 4; ++i) {
            const char c =
                end[i] >= 'A' && end[i] <= 'Z' ? static_cast<char>(end[i] - 'A' + 'a') : end[i];
            if (c != extension[i]) {
                return false;
            }
        }
        return true;
    });
}

void addItem(Drop& drop, ItemKind kind, std::string shown, std::string exact,
             const FileIdentity& identity, int error = 0)
{
    if (kind == ItemKind::Image) {
        if (isAmong(identity, drop.images.data(), drop.images.size())) {
            kind = ItemKind::Again;
        } else {
            drop.images.push_back(identity);
        }
    }
    Item item{kind, std::move(shown), std::move(exact)};
    item.error = error;
    drop.items.push_back(std::move(item));
}

struct ListedEntry {
    std::string name;
    ListedKind kind;
    int error;
};

struct Listing {
    std::vector<ListedEntry> entries;
};

void listed(void* context, const char* name, ListedKind kind, int error)
{
    static_cast<Listing*>(context)->entries.push_back({name, kind, error});
}

// Adds what the path names as an item, unless it is a folder: true for a
// folder, which is the caller's to walk or to pass by.
bool addEntry(Drop& drop, const std::string& shown, const std::string& exact)
{
    EntryKind kind = EntryKind::Other;
    FileIdentity identity;
    int error = 0;
    if (!inspectEntry(exact.c_str(), &kind, &identity, &error)) {
        addItem(drop, ItemKind::Unopenable, shown, exact, identity, error);
        return false;
    }
    if (kind == EntryKind::Folder) {
        return true;
    }
    addItem(drop, kind == EntryKind::File ? ItemKind::Image : ItemKind::Device, shown, exact,
            identity);
    return false;
}

// Every image in the folder and its subfolders, each folder's own images
// first, in name order, then its subfolders; a folder that cannot be read
// is told as a file that cannot be opened.
void gatherFolder(Drop& drop, const std::string& shown, const std::string& exact)
{
    const size_t before = drop.items.size();
    std::vector<std::pair<std::string, std::string>> pending{{shown, exact}};
    while (!pending.empty()) {
        const auto folder = pending.back();
        pending.pop_back();
        Listing listing;
        int error = 0;
        if (!listFolder(folder.second.c_str(), listed, &listing, &error)) {
            addItem(drop, ItemKind::Unopenable, folder.first, folder.second, FileIdentity{}, error);
            drop.items.back().listed = true;
            continue;
        }
        std::sort(listing.entries.begin(), listing.entries.end(),
                  [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
        std::vector<std::pair<std::string, std::string>> subfolders;
        for (const ListedEntry& entry : listing.entries) {
            const char* name = entry.name.c_str();
            if (entry.kind == ListedKind::Folder) {
                subfolders.emplace_back(joined(folder.first, name), joined(folder.second, name));
                continue;
            }
            // An entry the system could not tell is named with the reason:
            // it may be a folder of images.
            if (entry.kind == ListedKind::Unknown) {
                addItem(drop, ItemKind::Unopenable, joined(folder.first, name),
                        joined(folder.second, name), FileIdentity{}, entry.error);
                continue;
            }
            if (!isImageName(entry.name)) {
                continue;
            }
            // A link to a folder, which the listing did not give as one, is
            // not followed.
            (void)addEntry(drop, joined(folder.first, name), joined(folder.second, name));
        }
        // Depth first, in name order.
        pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
    }
    if (drop.items.size() == before) {
        addItem(drop, ItemKind::EmptyFolder, shown, exact, FileIdentity{});
    }
}

void gather(Drop& drop, const char* given)
{
    static char shown[PATH_BYTES];
    static char exact[PATH_BYTES];
    // Explorer gives whole paths; anything else is taken from the folder
    // the tool started in.
    int error = 0;
    const char* path = absolutePath(given, shown, sizeof shown, &error) ? shown : given;
    if (!exactPath(path, exact, sizeof exact, &error)) {
        addItem(drop, ItemKind::Unopenable, path, path, FileIdentity{}, error);
        return;
    }
    if (addEntry(drop, path, exact)) {
        gatherFolder(drop, path, exact);
    }
}

// The disks of the set, with the tool's own line for each.
void tellRecognised(const ImageSurvey& survey)
{
    for (int32_t i = 0; i < survey.recognised; ++i) {
        char line[sizeof RECOGNISED_FORMAT];
        const size_t length = formatText(line, sizeof line, RECOGNISED_FORMAT, survey.letters[i]);
        console::writeMessage(stdout, line, length);
    }
}

void tellNothingCut(NothingCutCause cause, const ImageSurvey& survey, const char* image)
{
    switch (cause) {
    case NothingCutCause::NotD88:
        say(stdout, Message::NotD88, 0, {{"image", image}});
        break;
    case NothingCutCause::NoSetDisk: {
        char disks[NUMBER_CAPACITY];
        (void)formatText(disks, sizeof disks, "%d", survey.disks);
        say(stdout, Message::NoSetDisk, survey.disks, {{"image", image}, {"count", disks}});
        break;
    }
    case NothingCutCause::NoDiskA:
        say(stdout, Message::NoDiskA, 0, {{"image", image}});
        break;
    case NothingCutCause::CannotOpen:
    case NothingCutCause::DiskA:
        say(stdout, Message::DiskAUnreadable, 0, {{"image", image}});
        break;
    }
}

std::string number(int64_t n)
{
    char text[NUMBER_CAPACITY];
    (void)formatText(text, sizeof text, "%lld", n);
    return text;
}

// The count of files in the folder, of each file that this cut did not
// write whole by name, and of the disks A whose files replaced those of the
// one before; true when all thirteen are there whole.
bool tellCut(const char* image, const char* folder)
{
    const ImageRecord& record = cutRecord();
    const int32_t written = filesIn(record, FileState::Cut) + filesIn(record, FileState::Short);
    const int32_t failed = filesIn(record, FileState::NotWritten);
    const std::string writtenText = number(written);
    if (written == 0) {
        say(stdout, Message::NoFileWritten, 0, {{"folder", folder}});
    } else if (failed > 0) {
        say(stdout, Message::FilesCutSomeFailed, written,
            {{"count", writtenText.c_str()},
             {"failed", number(failed).c_str()},
             {"folder", folder}});
    } else {
        say(stdout, Message::FilesCut, written,
            {{"count", writtenText.c_str()}, {"folder", folder}});
    }
    for (int32_t k = 0; k < CUT_FILE_COUNT; ++k) {
        const FileFact& file = record.files[k];
        const char* name = CUT_FILES.files[k].name;
        if (file.state == FileState::Short) {
            say(stdout, Message::FileCutShort, 0,
                {{"file", name},
                 {"got", number(file.bytesWritten).c_str()},
                 {"length", number(file.bytesExpected).c_str()}});
        } else if (file.state != FileState::Cut && written > 0) {
            say(stdout,
                file.state == FileState::NotWritten ? Message::FileNotWritten
                                                    : Message::FileNotFound,
                0, {{"file", name}});
        }
    }
    int32_t disksA = 0;
    for (int32_t i = 0; i < record.disksSeen; ++i) {
        disksA += record.disks[i].recognised && record.disks[i].letter == LETTER_A ? 1 : 0;
    }
    if (disksA > 1 && written > 0) {
        say(stdout, Message::LaterDiskAReplaced, disksA,
            {{"image", image}, {"count", number(disksA).c_str()}});
    }
    return filesIn(record, FileState::Cut) == CUT_FILE_COUNT;
}

// The folder an image is cut into, made new by this drop and held: the first
// of the image's folder names that nothing has yet. A name that something
// has (a file, a folder, a link, one made by this drop) is never used, and
// any other failure is told, with no other folder tried.
NativeFolder makeImageFolder(const Item& item, std::string& shown, std::string& exact)
{
    static char folder[PATH_BYTES];
    static char folderExact[PATH_BYTES];
    // Far more than any folder holds of one name: a guard, should a system
    // say that every name is taken.
    constexpr int MOST_CHOICES = 100000;
    for (int choice = 1; choice <= MOST_CHOICES; ++choice) {
        int error = 0;
        if (!outputFolderChoice(item.shown.c_str(), choice, folder, sizeof folder) ||
            !exactPath(folder, folderExact, sizeof folderExact, &error)) {
            say(stdout, Message::FolderNotMade, 0,
                {{"folder", item.shown.c_str()}, reasonArgument(ENAMETOOLONG)});
            return NO_FOLDER;
        }
        const NativeFolder made = makeNewFolder(folderExact, &error);
        if (made != NO_FOLDER) {
            shown = folder;
            exact = folderExact;
            return made;
        }
        if (error != EEXIST) {
            say(stdout, Message::FolderNotMade, 0, {{"folder", folder}, reasonArgument(error)});
            return NO_FOLDER;
        }
    }
    say(stdout, Message::FolderNotMade, 0, {{"folder", folder}, reasonArgument(EEXIST)});
    return NO_FOLDER;
}

// The tool's message that the image cannot be opened, then, where a person
// reads it, the path and the system's reason: the one the system gave when
// the drop looked, else asked again by name.
void tellCannotOpen(const Item& item, int error)
{
    console::writeMessage(stderr, OPEN_FAILED_MESSAGE, sizeof OPEN_FAILED_MESSAGE - 1);
    if (error == 0) {
        tellOpenFailureReason(item.shown.c_str(), item.exact.c_str());
    } else if (console::isTerminal(stderr)) {
        say(stderr, Message::OpenFailedReason, 0,
            {{"path", item.shown.c_str()}, reasonArgument(error)});
    }
}

// What came of one item: true when it went as it should; the item is marked
// cut when all thirteen files were written whole and nothing failed.
bool dropItem(Drop& drop, Item& item)
{
    writeLine(item.shown.c_str());
    switch (item.kind) {
    case ItemKind::Unopenable:
        if (item.listed) {
            say(stdout, Message::FolderNotEntered, 0,
                {{"folder", item.shown.c_str()}, reasonArgument(item.error)});
        } else {
            tellCannotOpen(item, item.error);
        }
        return false;
    case ItemKind::Device:
        say(stdout, Message::NotAFile, 0, {{"image", item.shown.c_str()}});
        return false;
    case ItemKind::EmptyFolder:
        say(stdout, Message::FolderHasNoImage, 0, {{"folder", item.shown.c_str()}});
        return true;
    case ItemKind::Again:
        say(stdout, Message::SameImageAgain, 0, {{"image", item.shown.c_str()}});
        item.cut = true;
        return true;
    case ItemKind::Image:
        break;
    }

    const ImageRecord surveyed = surveyRecord(*drop.surveyed, item.exact.c_str());
    const ImageSurvey survey = summarise(surveyed);
    const NothingCutCause cause = nothingCutCause(survey);
    if (cause == NothingCutCause::CannotOpen) {
        tellCannotOpen(item, 0);
        return false;
    }
    if (cause != NothingCutCause::DiskA) {
        // Nothing is written, so no folder is made: the disks found and why.
        tellRecognised(survey);
        if (surveyed.readError != 0) {
            say(stdout, Message::CannotRead, 0,
                {{"path", item.shown.c_str()}, reasonArgument(surveyed.readError)});
        }
        tellNothingCut(cause, survey, item.shown.c_str());
        return surveyed.readError == 0;
    }

    std::string folder;
    std::string folderExact;
    const NativeFolder held = makeImageFolder(item, folder, folderExact);
    if (held == NO_FOLDER) {
        return false;
    }
    // The run reports the disks as it goes, as on the command line.
    const CutOutcome outcome =
        cutImage(item.shown.c_str(), CutPlace::newFolder(item.exact.c_str(), held));
    closeFolder(held);
    (void)std::fflush(stdout);
    const ImageRecord& record = cutRecord();
    const int32_t written = filesIn(record, FileState::Cut) + filesIn(record, FileState::Short);
    bool whole = false;
    if (!outcome.opened) {
        // Opened a moment ago, not now: the reason is told, nothing cut.
    } else if (written == 0 && outcome.filesFailed == 0) {
        tellNothingCut(NothingCutCause::DiskA, survey, item.shown.c_str());
    } else {
        whole = tellCut(item.shown.c_str(), folder.c_str());
    }
    // The folder made for this image, if it got nothing, goes again.
    if (written == 0) {
        (void)removeEmptyFolder(folderExact.c_str());
    }
    item.cut = whole && !outcome.failed;
    return !outcome.failed;
}

// After many images: how many, how many were cut, and which were not.
void tellSummary(const Drop& drop)
{
    std::vector<const char*> notCut;
    int64_t images = 0;
    for (const Item& item : drop.items) {
        if (item.kind == ItemKind::Again) {
            continue;
        }
        ++images;
        if (!item.cut) {
            notCut.push_back(item.shown.c_str());
        }
    }
    char count[NUMBER_CAPACITY];
    char cutCount[NUMBER_CAPACITY];
    char failed[NUMBER_CAPACITY];
    (void)formatText(count, sizeof count, "%lld", images);
    (void)formatText(cutCount, sizeof cutCount, "%lld",
                     images - static_cast<int64_t>(notCut.size()));
    (void)formatText(failed, sizeof failed, "%zu", notCut.size());
    writeLine("");
    if (notCut.empty()) {
        say(stdout, Message::SummaryAllCut, images, {{"count", count}});
        return;
    }
    say(stdout, Message::SummarySomeNotCut, images,
        {{"count", count}, {"cut", cutCount}, {"failed", failed}});
    for (const char* image : notCut) {
        writeLine((std::string("  ") + image).c_str());
    }
}

} // namespace

int dropImages(int count, char* const paths[])
{
    if (count == 0) {
        say(stdout, Message::DropHint, 0, {});
        return 1;
    }
    // Every image is found before the first is cut, so that the walk of a
    // folder given never enters the folders that the cuts make in it.
    Drop drop;
    for (int i = 0; i < count; ++i) {
        gather(drop, paths[i]);
    }
    bool allWell = true;
    for (size_t i = 0; i < drop.items.size(); ++i) {
        if (i > 0) {
            writeLine("");
        }
        allWell = dropItem(drop, drop.items[i]) && allWell;
    }
    if (drop.items.size() > 1) {
        tellSummary(drop);
    }
    return allWell ? 0 : 1;
}
