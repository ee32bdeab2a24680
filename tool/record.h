// What came of one image, noted by the driver as it works: the disks it
// looked at and the files it cut, short or could not cut. The drop window
// and the page tell these facts; none of them reads the tool's lines back
// or looks at the image again for them.
#ifndef D88CUT_TOOL_RECORD_H
#define D88CUT_TOOL_RECORD_H

#include "d88image.h"
#include "product.h"

#include <cstdint>

// Why the run of a file stopped before its end, at the first sector that
// did not come whole.
enum class StopCause {
    None,       // the run gave every byte, or it was not read on this disk
    NoTrack,    // the track table does not lead to the sector's track
    Missing,    // no record of the track has the sector's ID
    Renumbered, // missing, but a record of its R has another C, H or N
    Damaged,    // its record is there but holds less than a whole sector
    ReadFailed, // a read of the image failed there
};

struct RunStop {
    StopCause cause = StopCause::None;
    SectorAddress at = {};   // the sector the run stopped at
    int32_t dataSize = 0;    // Damaged: the bytes its header gives
    uint8_t otherId[4] = {}; // Renumbered: the ID that stands in its place
};

// One disk of the image, as the driver found it.
struct DiskFact {
    bool selected = false;   // its header could be loaded
    bool readable = false;   // its identification sector reads
    bool recognised = false; // it is a disk of the set
    uint8_t letter = 0;      // its letter byte, when recognised
    int32_t media = 0;       // the media type byte of its header
    char name[17] = {};      // the name in its header, bytes as stored
    bool writeProtected = false;
    uint32_t size = 0;      // the size field of its header
    int32_t trackCount = 0; // nonzero entries of its track table
    bool cutFrom = false;   // its files were read (a disk A)
    // Where each file's run stopped on this disk, in the order of CUT_FILES.
    RunStop stops[CUT_FILE_COUNT] = {};
};

// What became of one of the product's files.
enum class FileState {
    Untried,    // no disk A was reached
    Unreadable, // none of its sectors could be read: no file
    NotWritten, // read, but writing it failed: no file
    Short,      // written with fewer bytes than it has
    Cut,        // written whole
};

struct FileFact {
    char name[8] = {};
    FileState state = FileState::Untried;
    int32_t bytesWritten = 0;
    int32_t bytesExpected = 0;
    int error = 0; // the errno-style reason a write failed, when one did
};

struct ImageRecord {
    bool opened = false;
    int readError = 0; // the first failed read of the image, if one failed
    int32_t diskCount = 0;
    // The disks looked at, in disk order (all of them, unless the run was cut short).
    int32_t disksSeen = 0;
    DiskFact disks[MAX_DISKS] = {};
    // The product's files in the order cut; a file cut from two disks A is
    // the last one written.
    FileFact files[CUT_FILE_COUNT] = {};
};

int32_t readableDisks(const ImageRecord& record);
int32_t filesIn(const ImageRecord& record, FileState state);

// What the driver tells the record, in the order it happens. Each note that
// follows a line the driver wrote says so, with the stream it went to.
enum class Fact {
    Opened,       // the file is open and its disks are counted
    CannotOpen,   // line: the open failure message
    ReadError,    // line: a read of the image failed (readError)
    Disk,         // a disk was looked at (line, when recognised: its letter)
    Cutting,      // line: a file is being cut
    CannotWrite,  // line: a file could not be written
    IsTheImage,   // line: a file would have been written over the image
    CannotRemove, // line: a file that failed could not be removed
    ShortRead,    // line: fewer bytes than the file has could be read
    FileDone,     // what became of a file is known
    Finished,     // the run on the image is over
};

enum class Stream { None, Output, Error };

struct FactNote {
    Fact fact;
    Stream line;   // where the line that this note follows went
    int32_t index; // the disk (Disk) or the file in CUT_FILES (file facts)
    int error;     // the reason, for CannotWrite and CannotRemove
};

// A front end that follows a run as it goes (the page) is told every note;
// none is set on the command line.
using FactObserver = void (*)(const ImageRecord& record, const FactNote& note);
void observeFacts(FactObserver given);

// A front end that draws each disk (the page) is handed the reader once the
// driver is done with a disk, while it is still selected, to list its
// tracks; the command line sets none and lists nothing.
using DiskDoneObserver = void (*)(const ImageRecord& record, int32_t disk, D88Image& image);
void observeDisksDone(DiskDoneObserver given);
void noteDiskDone(const ImageRecord& record, int32_t disk, D88Image& image);

// The driver's side: a fresh record for an image, then the notes.
void startRecord(ImageRecord& record);
void noteFact(const ImageRecord& record, Fact fact, Stream line, int32_t index = -1, int error = 0);
// A disk looked at: whether it was selected, its header, and the
// identification sector read (got bytes of it, 0 or less for none).
void noteDisk(ImageRecord& record, const D88Image& image, int32_t index, bool selected,
              const uint8_t* sector, int32_t got);
// A file of disk A tried: the bytes its read gave, then what was written.
void noteFile(ImageRecord& record, int32_t index, FileState state, int32_t written, int error);
// The run of file index read from disk (selected in image) gave got bytes
// of the length asked, readFailed when a read of the image failed on the
// way: where it stopped, and why, when it stopped short.
void noteRun(ImageRecord& record, D88Image& image, int32_t disk, int32_t index,
             const SectorAddress& first, int32_t got, int32_t length, bool readFailed);

// Whether an identification sector read of got bytes is one of the set's.
bool isSetSector(const uint8_t* sector, int32_t got);

#endif
