#include "drop.h"

#include "console.h"
#include "cut.h"
#include "folder.h"
#include "output_folder.h"
#include "product.h"
#include "survey.h"
#include "tell.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The longest path a Windows command line gives, as UTF-8.
constexpr size_t PATH_CAPACITY = 3 * 32768 + 16;

D88Image surveyed; // its tables are too large for the stack

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

void writeLine(const char* text)
{
    char line[PATH_CAPACITY + 2];
    const int length = std::snprintf(line, sizeof line, "%s\n", text);
    if (length > 0) {
        console::writeText(stdout, line,
                           static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length)
                                                                     : sizeof line - 1);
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

// The folder that holds path, its last separator kept ("C:\" for "C:\x").
void parentOf(const char* path, char* out, size_t capacity)
{
    size_t end = 0;
    for (size_t i = 0; path[i] != '\0'; ++i) {
        if (isSeparator(path[i])) {
            end = i + 1;
        }
    }
    if (end >= capacity) {
        end = capacity - 1;
    }
    std::memcpy(out, path, end);
    out[end] = '\0';
}

// One image: true when it went as it should.
bool dropImage(const char* given)
{
    static char image[PATH_CAPACITY];
    static char folder[PATH_CAPACITY];
    static char parent[PATH_CAPACITY];
    // Explorer gives whole paths; anything else is taken from the folder the
    // tool started in, before any folder of a drop is entered.
    int error = 0;
    const char* path = absolutePath(given, image, sizeof image, &error) ? image : given;
    writeLine(path);

    const ImageSurvey survey = surveyImage(surveyed, path);
    const NothingCutCause cause = nothingCutCause(survey);
    if (cause == NothingCutCause::CannotOpen) {
        // The tool's own message, then the path and the system's reason.
        return cutImage(path).opened;
    }
    if (cause != NothingCutCause::DiskA) {
        // Nothing is written, so no folder is made: the disks found and why.
        tellRecognised(survey);
        tellNothingCut(cause, survey, path);
        return true;
    }

    bool made = false;
    if (!outputFolderFor(path, folder, sizeof folder)) {
        say(stdout, Message::FolderNotMade, 0,
            {{"folder", path}, reasonArgument(ENAMETOOLONG)});
        return false;
    }
    if (!makeFolder(folder, &made, &error)) {
        say(stdout, Message::FolderNotMade, 0,
            {{"folder", folder}, reasonArgument(error)});
        return false;
    }
    parentOf(folder, parent, sizeof parent);
    if (!enterFolder(folder, &error)) {
        say(stdout, Message::FolderNotEntered, 0,
            {{"folder", folder}, reasonArgument(error)});
        if (made) {
            (void)removeEmptyFolder(folder);
        }
        return false;
    }
    // The run reports the disks as it goes, as on the command line.
    const CutOutcome outcome = cutImage(path);
    (void)std::fflush(stdout);
    // A folder cannot be removed while it is the current one.
    (void)enterFolder(parent, &error);
    if (outcome.filesWritten == 0 && outcome.filesFailed == 0) {
        tellNothingCut(NothingCutCause::DiskA, survey, path);
    } else {
        tellCut(outcome, folder);
    }
    if (outcome.filesWritten == 0 && made) {
        (void)removeEmptyFolder(folder);
    }
    return !outcome.failed;
}

} // namespace

int dropImages(int count, char* const paths[])
{
    if (count == 0) {
        say(stdout, Message::DropHint, 0, {});
        return 1;
    }
    bool allWell = true;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            writeLine("");
        }
        allWell = dropImage(paths[i]) && allWell;
    }
    return allWell ? 0 : 1;
}
