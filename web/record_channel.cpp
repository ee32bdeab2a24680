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

// The worker's Module.onFact, given the note as JSON (web/facts.js).
extern "C" void d88cut_tell_fact(const char* json, int length);

namespace {

// The text of one note: a whole record is some 8 KB at most (64 disks).
class Json {
public:
    void add(const char* text)
    {
        while (*text != '\0') {
            add(*text++);
        }
    }
    void add(char c)
    {
        if (length + 1 < sizeof buffer) {
            buffer[length++] = c;
        }
    }
    void clear() { length = 0; }
    char back() const { return length > 0 ? buffer[length - 1] : '\0'; }
    const char* text() const { return buffer; }
    size_t size() const { return length; }

private:
    char buffer[16384] = {};
    size_t length = 0;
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
    json.add('}');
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
    d88cut_tell_fact(json.text(), static_cast<int>(json.size()));
}

} // namespace

// Called before main: every note of the run goes to the worker.
extern "C" __attribute__((used)) void d88cut_observe()
{
    observeFacts(tellFact);
}
