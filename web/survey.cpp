// The page's channel of facts: every note the driver makes of a run goes to
// the worker as a line of JSON, as it happens, after the line of output it
// goes with, so that the page shows the tool's lines as written and learns
// what happened from the record, never from the lines.
#include "survey.h"
#include "product.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// clang-format off
EM_JS(void, d88cut_tell_fact, (const char* json, int length), {
    if (Module['onFact']) {
        Module['onFact'](UTF8ToString(json, length));
    }
});
// clang-format on

namespace {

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

// A JSON string of ASCII text (the tool's file names, the C library's
// reasons); any other byte is given as its code.
void addString(std::string& json, const char* text)
{
    json += '"';
    for (const char* at = text; *at != '\0'; ++at) {
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            json += static_cast<char>(c);
        } else {
            char escaped[8];
            (void)std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json += escaped;
        }
    }
    json += '"';
}

void addNumber(std::string& json, long long value)
{
    json += std::to_string(value);
}

// Bytes as stored (a disk's name, in whatever encoding it was written in).
void addBytes(std::string& json, const char* bytes, size_t capacity)
{
    json += '[';
    for (size_t i = 0; i < capacity && bytes[i] != '\0'; ++i) {
        if (i > 0) {
            json += ',';
        }
        addNumber(json, static_cast<unsigned char>(bytes[i]));
    }
    json += ']';
}

void addDisk(std::string& json, const DiskFact& disk, int32_t index)
{
    json += "{\"index\":";
    addNumber(json, index);
    json += ",\"readable\":";
    json += disk.readable ? "true" : "false";
    json += ",\"recognised\":";
    json += disk.recognised ? "true" : "false";
    json += ",\"letter\":";
    addNumber(json, disk.recognised ? disk.letter : -1);
    json += ",\"name\":";
    addBytes(json, disk.name, sizeof disk.name);
    json += '}';
}

void addFile(std::string& json, const FileFact& file)
{
    json += "{\"name\":";
    addString(json, file.name);
    json += ",\"state\":\"";
    json += stateName(file.state);
    json += "\",\"written\":";
    addNumber(json, file.bytesWritten);
    json += ",\"expected\":";
    addNumber(json, file.bytesExpected);
    if (file.error != 0) {
        json += ",\"reason\":";
        addString(json, std::strerror(file.error));
    }
    json += '}';
}

void addRecord(std::string& json, const ImageRecord& record)
{
    json += "{\"opened\":";
    json += record.opened ? "true" : "false";
    json += ",\"diskCount\":";
    addNumber(json, record.diskCount);
    json += ",\"readable\":";
    addNumber(json, readableDisks(record));
    if (record.readError != 0) {
        json += ",\"readReason\":";
        addString(json, std::strerror(record.readError));
    }
    json += ",\"disks\":[";
    for (int32_t i = 0; i < record.disksSeen; ++i) {
        if (i > 0) {
            json += ',';
        }
        addDisk(json, record.disks[i], i);
    }
    json += "],\"files\":[";
    for (int32_t i = 0; i < CUT_FILE_COUNT; ++i) {
        if (i > 0) {
            json += ',';
        }
        addFile(json, record.files[i]);
    }
    json += "],\"cause\":\"";
    json += causeName(nothingCutCause(record));
    json += "\"}";
}

// Each note with what it is about; the last one with the whole record.
void tellFact(const ImageRecord& record, const FactNote& note)
{
    // The line this note follows is handed on before the note.
    (void)std::fflush(stdout);
    std::string json = "{\"fact\":\"";
    json += factName(note.fact);
    json += "\",\"line\":\"";
    json += streamName(note.line);
    json += '"';
    switch (note.fact) {
    case Fact::Opened:
    case Fact::Finished:
        json += ",\"record\":";
        addRecord(json, record);
        break;
    case Fact::Disk:
        json += ",\"disk\":";
        addDisk(json, record.disks[note.index], note.index);
        break;
    case Fact::ReadError:
        json += ",\"reason\":";
        addString(json, std::strerror(record.readError));
        break;
    case Fact::CannotOpen:
        break;
    case Fact::Cutting:
    case Fact::CannotWrite:
    case Fact::IsTheImage:
    case Fact::CannotRemove:
    case Fact::ShortRead:
    case Fact::FileDone:
        json += ",\"index\":";
        addNumber(json, note.index);
        json += ",\"file\":";
        addFile(json, record.files[note.index]);
        if (note.error != 0) {
            json += ",\"reason\":";
            addString(json, std::strerror(note.error));
        }
        break;
    }
    json += '}';
    d88cut_tell_fact(json.c_str(), static_cast<int>(json.size()));
}

// Set before main runs, for every run of this instance.
struct Observing {
    Observing() { observeFacts(tellFact); }
} observing;

} // namespace
