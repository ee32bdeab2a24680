// The page's channel of facts: every note the driver makes of a run goes to
// the worker as a line of JSON, as it happens, after the line of output it
// goes with, so that the page shows the tool's lines as written and learns
// what happened from the record, never from the lines.
#include "image_survey.h"
#include "product.h"
#include "record.h"
#include "tell.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// The worker's Module.onFact, given the note as JSON (web/facts.js) and the
// bytes that go with it: a disk's listed sector IDs, none for other notes.
extern "C" void d88cut_tell_fact(const char* json, int length, const uint8_t* bytes,
                                 int bytesLength);

namespace {

// The text of one note. It grows as a note needs (the record of a whole run
// is kilobytes), so that no note is ever cut short.
class Json {
public:
    Json() { content.reserve(16384); }
    void add(const char* text) { content += text; }
    void add(char c) { content += c; }
    void clear() { content.clear(); }
    char back() const { return content.empty() ? '\0' : content.back(); }
    const char* text() const { return content.c_str(); }
    size_t size() const { return content.size(); }

private:
    std::string content;
};

const char* factName(Fact fact)
{
    switch (fact) {
    case Fact::Opened:
        return "opened";
    case Fact::CannotOpen:
        return "cannotOpen";
    case Fact::ReadError:
        return "readError";
    case Fact::Disk:
        return "disk";
    case Fact::Cutting:
        return "cutting";
    case Fact::CannotWrite:
        return "cannotWrite";
    case Fact::IsTheImage:
        return "isTheImage";
    case Fact::CannotRemove:
        return "cannotRemove";
    case Fact::ShortRead:
        return "shortRead";
    case Fact::FileDone:
        return "fileDone";
    case Fact::Finished:
        return "finished";
    }
    return "";
}

const char* streamName(Stream stream)
{
    switch (stream) {
    case Stream::None:
        return "";
    case Stream::Output:
        return "stdout";
    case Stream::Error:
        return "stderr";
    }
    return "";
}

const char* stateName(FileState state)
{
    switch (state) {
    case FileState::Untried:
        return "untried";
    case FileState::Unreadable:
        return "unreadable";
    case FileState::NotWritten:
        return "notWritten";
    case FileState::Short:
        return "short";
    case FileState::Cut:
        return "cut";
    }
    return "";
}

const char* causeName(NothingCutCause cause)
{
    switch (cause) {
    case NothingCutCause::CannotOpen:
        return "cannotOpen";
    case NothingCutCause::NotD88:
        return "notD88";
    case NothingCutCause::NoSetDisk:
        return "noSetDisk";
    case NothingCutCause::NoDiskA:
        return "noDiskA";
    case NothingCutCause::DiskA:
        return "diskA";
    }
    return "";
}

// A JSON string of UTF-8 text (the notes' own names, the tool's file names
// and words), its bytes as they are but for the ones JSON escapes.
void addString(Json& json, const char* text)
{
    json.add('"');
    for (const char* at = text; *at != '\0'; ++at) {
        const auto c = static_cast<unsigned char>(*at);
        if (c == '"' || c == '\\') {
            json.add('\\');
            json.add(static_cast<char>(c));
        } else if (c >= 0x20) {
            json.add(static_cast<char>(c));
        } else {
            char escaped[8];
            (void)std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json.add(escaped);
        }
    }
    json.add('"');
}

// The name of the next member of the object being written.
void field(Json& json, const char* name)
{
    if (json.back() != '{') {
        json.add(',');
    }
    addString(json, name);
    json.add(':');
}

void addNumber(Json& json, long long value)
{
    char digits[24];
    (void)std::snprintf(digits, sizeof digits, "%lld", value);
    json.add(digits);
}

// The reason for an errno-style code in every language the tool has, by
// tag, so that the page shows it in whichever language it is switched to.
void addReason(Json& json, int error)
{
    json.add('{');
    for (size_t i = 0; i < catalogueCount(); ++i) {
        const Catalogue& language = catalogueAt(i);
        field(json, language.tag);
        addString(json, reasonArgument(language, error).text());
    }
    json.add('}');
}

void addBool(Json& json, bool value)
{
    json.add(value ? "true" : "false");
}

// Bytes as stored (a disk's name, in whatever encoding it was written in).
void addBytes(Json& json, const char* bytes, size_t capacity)
{
    json.add('[');
    for (size_t i = 0; i < capacity && bytes[i] != '\0'; ++i) {
        if (i > 0) {
            json.add(',');
        }
        addNumber(json, static_cast<unsigned char>(bytes[i]));
    }
    json.add(']');
}

void addDisk(Json& json, const DiskFact& disk, int32_t index)
{
    json.add('{');
    field(json, "index");
    addNumber(json, index);
    field(json, "readable");
    addBool(json, disk.readable);
    field(json, "recognised");
    addBool(json, disk.recognised);
    field(json, "letter");
    addNumber(json, disk.recognised ? disk.letter : -1);
    field(json, "name");
    addBytes(json, disk.name, sizeof disk.name);
    field(json, "media");
    addNumber(json, disk.media);
    field(json, "writeProtected");
    addBool(json, disk.writeProtected);
    field(json, "size");
    addNumber(json, disk.size);
    field(json, "trackCount");
    addNumber(json, disk.trackCount);
    json.add('}');
}

const char* stopName(StopCause cause)
{
    switch (cause) {
    case StopCause::None:
        return "";
    case StopCause::NoTrack:
        return "noTrack";
    case StopCause::Missing:
        return "missing";
    case StopCause::Renumbered:
        return "renumbered";
    case StopCause::Damaged:
        return "damaged";
    case StopCause::ReadFailed:
        return "readFailed";
    }
    return "";
}

void addId(Json& json, int32_t c, int32_t h, int32_t r, int32_t n)
{
    json.add('[');
    addNumber(json, c);
    json.add(',');
    addNumber(json, h);
    json.add(',');
    addNumber(json, r);
    json.add(',');
    addNumber(json, n);
    json.add(']');
}

// Where each file's run stopped on the disk, for the files that stopped.
void addStops(Json& json, const DiskFact& disk)
{
    json.add('[');
    bool first = true;
    for (int32_t i = 0; i < CUT_FILE_COUNT; ++i) {
        const RunStop& stop = disk.stops[i];
        if (stop.cause == StopCause::None) {
            continue;
        }
        json.add(first ? "" : ",");
        first = false;
        json.add('{');
        field(json, "file");
        addNumber(json, i);
        field(json, "cause");
        addString(json, stopName(stop.cause));
        field(json, "track");
        addNumber(json, stop.at.track);
        field(json, "id");
        addId(json, stop.at.c, stop.at.h, stop.at.r, stop.at.n);
        if (stop.cause == StopCause::Damaged) {
            field(json, "dataSize");
            addNumber(json, stop.dataSize);
        }
        if (stop.cause == StopCause::Renumbered) {
            field(json, "otherId");
            addId(json, stop.otherId[0], stop.otherId[1], stop.otherId[2], stop.otherId[3]);
        }
        json.add('}');
    }
    json.add(']');
}

// Each file's run as the reader steps through it, one span of sectors per
// track: [track, C, H, first R, last R, N].
void addRuns(Json& json, const D88Image& image)
{
    json.add('[');
    for (int32_t i = 0; i < CUT_FILE_COUNT; ++i) {
        const ExtractRow& row = CUT_FILES.files[i].row;
        const int32_t chunk = 128 << row.n;
        const int32_t sectors = (row.skip + row.length + chunk - 1) / chunk;
        json.add(i > 0 ? ",[" : "[");
        SectorAddress at = {row.track, cylinderOf(row.track), headOf(row.track), row.r, row.n};
        int32_t spanFirstR = at.r;
        bool firstSpan = true;
        for (int32_t k = 0; k < sectors; ++k) {
            const SectorAddress next = image.nextInRun(at);
            if (k + 1 == sectors || next.track != at.track) {
                json.add(firstSpan ? "[" : ",[");
                firstSpan = false;
                addNumber(json, at.track);
                for (const int32_t value : {at.c, at.h, spanFirstR, at.r, at.n}) {
                    json.add(',');
                    addNumber(json, value);
                }
                json.add(']');
                spanFirstR = next.r;
            }
            at = next;
        }
        json.add(']');
    }
    json.add(']');
}

// Sectors listed per track at most: more than a standard track holds (26),
// and few enough that a crafted chain of records does not make the listing a
// long walk of its own. A track that holds more says so.
constexpr int32_t LISTED_SECTORS = 32;

// The sector IDs of a disk's tracks, C, H, R and N a sector, track after
// track: bytes, as they go to the page, not a text to be made and read.
// Room for one more ID than a track shows, which tells that it holds more.
struct ListedIds {
    uint8_t bytes[4 * (MAX_TRACKS * LISTED_SECTORS + 1)];
    int32_t length;
};

// How many IDs each track lists, in track order, null for a track the table
// does not have, with their bytes in ids; and which tracks hold more.
void addTracks(Json& json, D88Image& image, ListedIds& ids)
{
    static bool more[MAX_TRACKS];
    ids.length = 0;
    json.add('[');
    for (int32_t t = 0; t < MAX_TRACKS; ++t) {
        json.add(t > 0 ? "," : "");
        more[t] = false;
#ifdef D88CUT_UNLISTED_TRACKS
        const bool unlisted = true;
#else
        const bool unlisted = image.trackOffset(t) == 0;
#endif
        if (unlisted) {
            json.add("null");
            continue;
        }
        const int32_t listed =
            image.readTrackIds(t, ids.bytes + ids.length, 4 * (LISTED_SECTORS + 1)) / 4;
        more[t] = listed > LISTED_SECTORS;
        const int32_t shown = listed < LISTED_SECTORS ? listed : LISTED_SECTORS;
        ids.length += 4 * shown;
        addNumber(json, shown);
    }
    json.add(']');
    field(json, "more");
    json.add('[');
    bool first = true;
    for (int32_t t = 0; t < MAX_TRACKS; ++t) {
        if (more[t]) {
            json.add(first ? "" : ",");
            first = false;
            addNumber(json, t);
        }
    }
    json.add(']');
}

void addFile(Json& json, const FileFact& file)
{
    json.add('{');
    field(json, "name");
    addString(json, file.name);
    field(json, "state");
    addString(json, stateName(file.state));
    field(json, "written");
    addNumber(json, file.bytesWritten);
    field(json, "expected");
    addNumber(json, file.bytesExpected);
    if (file.error != 0) {
        field(json, "reason");
        addReason(json, file.error);
    }
    json.add('}');
}

void addRecord(Json& json, const ImageRecord& record)
{
    json.add('{');
    field(json, "opened");
    addBool(json, record.opened);
    field(json, "diskCount");
    addNumber(json, record.diskCount);
    field(json, "readable");
    addNumber(json, readableDisks(record));
    if (record.readError != 0) {
        field(json, "readReason");
        addReason(json, record.readError);
    }
    field(json, "disks");
    json.add('[');
    for (int32_t i = 0; i < record.disksSeen; ++i) {
        json.add(i > 0 ? "," : "");
        addDisk(json, record.disks[i], i);
    }
    json.add(']');
    field(json, "files");
    json.add('[');
    for (int32_t i = 0; i < CUT_FILE_COUNT; ++i) {
        json.add(i > 0 ? "," : "");
        addFile(json, record.files[i]);
    }
    json.add(']');
    field(json, "cause");
    addString(json, causeName(nothingCutCause(record)));
    json.add('}');
}

// Each note with what it is about; the first and the last with the whole
// record as it stands.
void tellFact(const ImageRecord& record, const FactNote& note)
{
    // The line this note follows is handed on before the note.
    (void)std::fflush(stdout);
    static Json json;
    json.clear();
    json.add('{');
    field(json, "fact");
    addString(json, factName(note.fact));
    field(json, "line");
    addString(json, streamName(note.line));
    switch (note.fact) {
    case Fact::Opened:
    case Fact::Finished:
        field(json, "record");
        addRecord(json, record);
        break;
    case Fact::Disk:
        field(json, "disk");
        addDisk(json, record.disks[note.index], note.index);
        break;
    case Fact::ReadError:
        field(json, "reason");
        addReason(json, record.readError);
        break;
    case Fact::CannotOpen:
        break;
    case Fact::Cutting:
    case Fact::CannotWrite:
    case Fact::IsTheImage:
    case Fact::CannotRemove:
    case Fact::ShortRead:
    case Fact::FileDone:
        field(json, "index");
        addNumber(json, note.index);
        field(json, "file");
        addFile(json, record.files[note.index]);
        if (note.error != 0) {
            field(json, "reason");
            addReason(json, note.error);
        }
        break;
    }
    json.add('}');
    d88cut_tell_fact(json.text(), static_cast<int>(json.size()), nullptr, 0);
}

// A disk the driver is done with: its facts, where its files stopped, and
// the sector IDs of its tracks, for the page's map of it.
void tellDiskDone(const ImageRecord& record, int32_t disk, D88Image& image)
{
    (void)std::fflush(stdout);
    static Json json;
    json.clear();
    const DiskFact& fact = record.disks[disk];
    json.add('{');
    field(json, "fact");
    addString(json, "diskDone");
    field(json, "line");
    addString(json, "");
    field(json, "index");
    addNumber(json, disk);
    field(json, "disk");
    addDisk(json, fact, disk);
    field(json, "cutFrom");
    addBool(json, fact.cutFrom);
    if (fact.cutFrom) {
        field(json, "stops");
        addStops(json, fact);
        field(json, "runs");
        addRuns(json, image);
    }
    field(json, "tracks");
    static ListedIds ids;
    addTracks(json, image, ids);
    json.add('}');
    d88cut_tell_fact(json.text(), static_cast<int>(json.size()), ids.bytes, ids.length);
}

} // namespace

// Called before main: every note of the run goes to the worker, and each
// disk's listing after the driver is done with it.
extern "C" __attribute__((used)) void d88cut_observe()
{
    observeFacts(tellFact);
    observeDisksDone(tellDiskDone);
}
