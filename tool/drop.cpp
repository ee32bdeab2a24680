#include "drop.h"

#include "console.h"
#include "cut.h"
#include "folder.h"
#include "image_survey.h"
#include "output_folder.h"
#include "path_limits.h"
#include "product.h"
#include "tell.h"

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
    std::string shown; // as the user would write it, for the window
    std::string exact; // the path that reaches the very file
    bool cut = false;  // all thirteen files were written (or, Again, they were before)
};

// Everything a drop knows before its first cut, and the folders it has cut
// into since.
struct Drop {
    std::vector<Item> items;
    std::vector<FileIdentity> images; // no output is written over any of them
    std::vector<FileIdentity> folders;
    // The reader that surveys each image before it is cut; on the heap, as
    // its buffer is too large for the stack, and made with the drop, so that
    // a tool that never drops carries none of it.
    std::unique_ptr<D88Image> surveyed = std::make_unique<D88Image>();
};

void writeLine(const char* text)
{
    static char line[PATH_BYTES + 2];
    const int length = std::snprintf(line, sizeof line, "%s\n", text);
    if (length > 0) {
        console::writeText(stdout, line,
                           static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length)
                                                                     : sizeof line - 1);
    }
}

std::string joined(const std::string& folder, const char* name)
{
    std::string path = folder;
    if (path.empty() || (path.back() != '/' && path.back() != PATH_SEPARATOR)) {
        path += PATH_SEPARATOR;
    }
    return path + name;
}

// The names that a folder's images carry, in any letter case.
bool isImageName(const std::string& name)
{
    static const char* const extensions[] = {".d88", ".d77", ".88d"};
    if (name.size() <= 4) {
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
             const FileIdentity& identity)
{
    if (kind == ItemKind::Image) {
        if (isAmong(identity, drop.images.data(), drop.images.size())) {
            kind = ItemKind::Again;
        } else {
            drop.images.push_back(identity);
        }
    }
    drop.items.push_back({kind, std::move(shown), std::move(exact)});
}

struct Listing {
    std::vector<std::pair<std::string, bool>> entries; // name, is a folder
};

void listed(void* context, const char* name, bool isFolder)
{
    static_cast<Listing*>(context)->entries.emplace_back(name, isFolder);
}

// Adds what the path names as an item, unless it is a folder: true for a
// folder, which is the caller's to walk or to pass by.
bool addEntry(Drop& drop, const std::string& shown, const std::string& exact)
{
    EntryKind kind = EntryKind::Other;
    FileIdentity identity;
    int error = 0;
    if (!inspectEntry(exact.c_str(), &kind, &identity, &error)) {
        addItem(drop, ItemKind::Unopenable, shown, exact, identity);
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
            addItem(drop, ItemKind::Unopenable, folder.first, folder.second, FileIdentity{});
            continue;
        }
        std::sort(listing.entries.begin(), listing.entries.end());
        std::vector<std::pair<std::string, std::string>> subfolders;
        for (const auto& entry : listing.entries) {
            const char* name = entry.first.c_str();
            if (entry.second) {
                subfolders.emplace_back(joined(folder.first, name), joined(folder.second, name));
                continue;
            }
            if (!isImageName(entry.first)) {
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
        addItem(drop, ItemKind::Unopenable, path, path, FileIdentity{});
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
        const int length = std::snprintf(line, sizeof line, RECOGNISED_FORMAT, survey.letters[i]);
        console::writeMessage(stdout, line, static_cast<size_t>(length));
    }
}

void tellNothingCut(NothingCutCause cause, const ImageSurvey& survey, const char* image)
{
    switch (cause) {
    case NothingCutCause::NotD88:
        say(stdout, Message::NotD88, 0, {{"image", image}});
        break;
    case NothingCutCause::NoSetDisk: {
        char disks[16];
        (void)std::snprintf(disks, sizeof disks, "%d", static_cast<int>(survey.disks));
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

void tellCut(const CutOutcome& outcome, const char* folder)
{
    char written[16];
    char failed[16];
    (void)std::snprintf(written, sizeof written, "%d", static_cast<int>(outcome.filesWritten));
    (void)std::snprintf(failed, sizeof failed, "%d", static_cast<int>(outcome.filesFailed));
    if (outcome.filesWritten == 0) {
        say(stdout, Message::NoFileWritten, 0, {{"folder", folder}});
    } else if (outcome.filesFailed > 0) {
        say(stdout, Message::FilesCutSomeFailed, outcome.filesWritten,
            {{"count", written}, {"failed", failed}, {"folder", folder}});
    } else {
        say(stdout, Message::FilesCut, outcome.filesWritten,
            {{"count", written}, {"folder", folder}});
    }
}

// Each of the thirteen that this cut did not write, by name, and whether a
// file of that name from before is in the folder all the same.
void tellFilesNotCut(const CutOutcome& outcome, const std::string& shown, const std::string& exact)
{
    const ImageRecord& record = cutRecord();
    for (int32_t k = 0; k < CUT_FILE_COUNT; ++k) {
        const FileState state = record.files[k].state;
        if (state == FileState::Cut || state == FileState::Short) {
            continue;
        }
        const char* name = CUT_FILES.files[k].name;
        if (outcome.filesWritten > 0) {
            say(stdout,
                state == FileState::NotWritten ? Message::FileNotWritten : Message::FileNotFound, 0,
                {{"file", name}});
        }
        EntryKind kind = EntryKind::Other;
        FileIdentity identity;
        int error = 0;
        if (inspectEntry(joined(exact, name).c_str(), &kind, &identity, &error)) {
            say(stdout, Message::OlderFileLeft, 0, {{"file", name}, {"folder", shown.c_str()}});
        }
    }
}

// The folder an image is cut into: the first of its choices that is no
// folder this drop has cut into already, as the system tells folders apart
// (by identity: letter case and trailing dots are the file system's own).
// False, with the reason told, when none can be made.
bool chooseFolder(const Drop& drop, const Item& item, std::string& shown, std::string& exact,
                  bool& made, FileIdentity& identity)
{
    static char folder[PATH_BYTES];
    static char folderExact[PATH_BYTES];
    int error = 0;
    for (int choice = 1;; ++choice) {
        if (!outputFolderChoice(item.shown.c_str(), choice, folder, sizeof folder) ||
            !exactPath(folder, folderExact, sizeof folderExact, &error)) {
            say(stdout, Message::FolderNotMade, 0,
                {{"folder", item.shown.c_str()}, reasonArgument(ENAMETOOLONG)});
            return false;
        }
        if (!makeFolder(folderExact, &made, &error)) {
            say(stdout, Message::FolderNotMade, 0, {{"folder", folder}, reasonArgument(error)});
            return false;
        }
        EntryKind kind = EntryKind::Other;
        if (!inspectEntry(folderExact, &kind, &identity, &error)) {
            say(stdout, Message::FolderNotEntered, 0, {{"folder", folder}, reasonArgument(error)});
            exact = folderExact; // made, perhaps, and to be removed
            return false;
        }
        if (!isAmong(identity, drop.folders.data(), drop.folders.size())) {
            shown = folder;
            exact = folderExact;
            // Named as it is kept: a folder made before as "Game" is shown so.
            static char stored[PATH_BYTES];
            const size_t nameStart = shown.find_last_of("/\\") + 1;
            if (storedName(folderExact, stored, sizeof stored)) {
                shown.resize(nameStart);
                shown += stored;
            }
            return true;
        }
    }
}

// What came of one item: true when it went as it should; the item is marked
// cut when all thirteen files were written.
bool dropItem(Drop& drop, Item& item)
{
    writeLine(item.shown.c_str());
    switch (item.kind) {
    case ItemKind::Unopenable:
        console::writeMessage(stderr, OPEN_FAILED_MESSAGE, sizeof OPEN_FAILED_MESSAGE - 1);
        tellOpenFailureReason(item.shown.c_str(), item.exact.c_str());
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

    const ImageSurvey survey = surveyImage(*drop.surveyed, item.exact.c_str());
    const NothingCutCause cause = nothingCutCause(survey);
    CutPlace place;
    place.openAs = item.exact.c_str();
    if (cause == NothingCutCause::CannotOpen) {
        // The tool's own message, then the path and the system's reason.
        return !cutImage(item.shown.c_str(), place).failed;
    }
    if (cause != NothingCutCause::DiskA) {
        // Nothing is written, so no folder is made: the disks found and why.
        tellRecognised(survey);
        tellNothingCut(cause, survey, item.shown.c_str());
        return true;
    }

    std::string folder;
    std::string folderExact;
    bool made = false;
    FileIdentity folderIdentity;
    const bool chosen = chooseFolder(drop, item, folder, folderExact, made, folderIdentity);
    CutOutcome outcome;
    if (chosen) {
        // The run reports the disks as it goes, as on the command line.
        place.folder = folderExact.c_str();
        place.kept = drop.images.data();
        place.keptCount = drop.images.size();
        outcome = cutImage(item.shown.c_str(), place);
        (void)std::fflush(stdout);
        if (outcome.filesWritten == 0 && outcome.filesFailed == 0) {
            tellNothingCut(NothingCutCause::DiskA, survey, item.shown.c_str());
        } else {
            tellCut(outcome, folder.c_str());
        }
    }
    // A folder made for this image that got nothing goes again.
    if (outcome.filesWritten == 0 && made) {
        (void)removeEmptyFolder(folderExact.c_str());
    } else if (chosen) {
        tellFilesNotCut(outcome, folder, folderExact);
        drop.folders.push_back(folderIdentity);
    }
    item.cut = outcome.filesWritten == CUT_FILE_COUNT && !outcome.failed;
    return chosen && !outcome.failed;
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
    char count[24];
    char cutCount[24];
    char failed[24];
    (void)std::snprintf(count, sizeof count, "%lld", static_cast<long long>(images));
    (void)std::snprintf(cutCount, sizeof cutCount, "%lld",
                        static_cast<long long>(images - static_cast<int64_t>(notCut.size())));
    (void)std::snprintf(failed, sizeof failed, "%zu", notCut.size());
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
    // Every image is known before the first is cut, so that none is ever
    // written over by the files of another.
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
