// Writes the sample image that the README's quick start runs d88cut on,
// checks what d88cut cut from it, and tells the shell and page tests what
// they check, so that none of them spells a name or a message itself.
//
//   mksample IMAGE                  write the sample image
//   mksample --stops IMAGE          write a disk A whose files stop at a missing track,
//                                   a damaged, a missing and a renumbered sector
//   mksample --check DIR            compare the files cut from disk A in DIR with the image
//   mksample --names                the names of the files cut from disk A, one a line
//   mksample --size NAME            the size in bytes of the file NAME
//   mksample --message open-failed  the open failure message, as the tool writes it
//   mksample --message recognised L the recognition line of a disk lettered L
//   mksample --message cutting      the "cutting ... NAME" lines of disk A, in order
//   mksample --message cutting LANG the same lines as a terminal shows them in LANG (en, ja)
//   mksample --message prompt LANG  the drop window's last line in the language LANG (en, ja)
//   mksample --message text LANG KEY [NAME=VALUE...]
//                                   the catalogue's message KEY (FilesCut, ReasonExists, ...) in
//                                   LANG with its placeholders filled in; count=N picks its form
//
// The sample is synthetic: disk A carries tracks 0 to 79 with labelled
// sectors, disk B only its identification sector, and a third disk has no
// signature at all. The files' names, count and order come from the tool's
// table, their bytes from the builder's sectors where the table puts them
// (product_files.h); the messages from the bytes the tool writes.
#include "catalogue.h"
#include "image_builder.h"
#include "messages.h"
#include "product_files.h"
#include "tool_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

using namespace d88test;

namespace {

Bytes sampleImage()
{
    Disk a = productDisk('A', 79);
    a.name = "SAMPLE A";
    Disk b = productDisk('B');
    b.name = "SAMPLE B";
    Disk other;
    other.name = "UNRELATED";
    other.tracks[0] = standardTrack(0);
    return buildImage({a, b, other});
}

int check(const std::string& dir)
{
    int bad = 0;
    for (const std::string& name : cutNames()) {
        Bytes got;
        try {
            got = readFile(std::string(dir).append("/").append(name));
        } catch (const std::exception&) {
            std::printf("  %-6s missing\n", name.c_str());
            ++bad;
            continue;
        }
        const bool same = got == cutFile(name);
        std::printf("  %-6s %6zu bytes  %s\n", name.c_str(), got.size(),
                    same ? "matches the sectors on the disk" : "DIFFERS from the disk");
        bad += same ? 0 : 1;
    }
    return bad == 0 ? 0 : 1;
}

// Writes bytes to standard output as they are.
int put(const std::string& bytes)
{
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() ? 0 : 1;
}

// The messages the console checks word through --message text, by the names
// of their keys.
struct NamedMessage {
    const char* name;
    Message message;
};
constexpr NamedMessage NAMED_MESSAGES[] = {
    {"HelpWindows", Message::HelpWindows},
    {"OpenFailedReason", Message::OpenFailedReason},
    {"DropHint", Message::DropHint},
    {"FilesCut", Message::FilesCut},
    {"NotD88", Message::NotD88},
    {"NoSetDisk", Message::NoSetDisk},
    {"NoDiskA", Message::NoDiskA},
    {"FolderHasNoImage", Message::FolderHasNoImage},
    {"FileNotFound", Message::FileNotFound},
    {"SummaryAllCut", Message::SummaryAllCut},
    {"ReasonNotFound", Message::ReasonNotFound},
    {"ReasonInUse", Message::ReasonInUse},
    {"ReasonInvalidName", Message::ReasonInvalidName},
};

// --message text LANG KEY [NAME=VALUE...]; 2 for a key or argument it does not know.
int catalogueMessage(int argc, char* argv[])
{
    const NamedMessage* named = nullptr;
    for (const NamedMessage& candidate : NAMED_MESSAGES) {
        if (std::strcmp(candidate.name, argv[4]) == 0) {
            named = &candidate;
        }
    }
    if (named == nullptr) {
        return 2;
    }
    std::vector<std::string> names;
    std::vector<std::string> values;
    int64_t count = 0;
    for (int i = 5; i < argc; ++i) {
        const char* equals = std::strchr(argv[i], '=');
        if (equals == nullptr) {
            return 2;
        }
        names.emplace_back(argv[i], static_cast<size_t>(equals - argv[i]));
        values.emplace_back(equals + 1);
        if (names.back() == "count") {
            count = std::strtoll(equals + 1, nullptr, 10);
        }
    }
    std::vector<MessageArgument> arguments(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        arguments[i].name = names[i].c_str();
        arguments[i].value = values[i].c_str();
    }
    const char* text = messageText(languageOf(argv[3]), named->message, count);
    std::vector<char> out(formatMessage(nullptr, 0, text, arguments.data(), arguments.size()) + 1);
    (void)formatMessage(out.data(), out.size(), text, arguments.data(), arguments.size());
    return put(out.data());
}

int message(int argc, char* argv[])
{
    const std::string which = argv[2];
    if (argc == 3 && which == "open-failed") {
        return put(OPEN_FAILED);
    }
    if (argc == 3 && which == "cutting") {
        return put(cuttingLines());
    }
    if (argc == 4 && which == "cutting") {
        // As a terminal shows them in the language LANG.
        std::string lines;
        for (const std::string& name : cutNames()) {
            char line[256];
            const MessageArgument file = {"file", name.c_str()};
            (void)formatMessage(line, sizeof line,
                                messageText(languageOf(argv[3]), Message::Cutting), &file, 1);
            lines += line;
        }
        return put(lines);
    }
    if (argc == 4 && which == "prompt") {
        return put(messageText(languageOf(argv[3]), Message::PressAKey));
    }
    if (argc >= 5 && which == "text") {
        return catalogueMessage(argc, argv);
    }
    if (argc == 4 && which == "recognised" && std::strlen(argv[3]) == 1) {
        return put(recognised(static_cast<uint8_t>(argv[3][0])));
    }
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    try {
        if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
            return check(argv[2]);
        }
        if (argc == 2 && std::strcmp(argv[1], "--names") == 0) {
            std::string names;
            for (const std::string& name : cutNames()) {
                names += name + "\n";
            }
            return put(names);
        }
        if (argc == 3 && std::strcmp(argv[1], "--size") == 0) {
            return put(std::to_string(cutFile(argv[2]).size()) + "\n");
        }
        if (argc >= 3 && std::strcmp(argv[1], "--message") == 0) {
            const int status = message(argc, argv);
            if (status != 2) {
                return status;
            }
        } else if (argc == 3 && std::strcmp(argv[1], "--stops") == 0) {
            writeFile(argv[2], buildImage({stoppingDiskA()}));
            return 0;
        } else if (argc == 2 && argv[1][0] != '-') {
            // A switch it does not know (--help) gets the usage, not an image of its name.
            writeFile(argv[1], sampleImage());
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mksample: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: mksample IMAGE | --stops IMAGE | --check DIR | --names | --size NAME |"
                 " --message open-failed|cutting|recognised LETTER|prompt LANG|"
                 "text LANG KEY [NAME=VALUE...]\n");
    return 2;
}
