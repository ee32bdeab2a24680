// Reader for D88 floppy-disk images.
//
// Layout of an image file (all multi-byte fields little-endian):
//
//   file    disk 0 | disk 1 | ...            disks back to back, no file header;
//                                            disk k+1 starts at disk k + its size
//   disk    header (688 bytes) | track data
//           0x00 name[16]  0x1A write-protect  0x1B media type
//           0x1C size: bytes from this header to the next disk
//           0x20 trackPos[164]: offset of each track from the disk, 0 = absent
//   track   sector record | sector record | ...   no track header, no gap
//   record  header (16 bytes) | data (data size bytes)
//           0 C  1 H  2 R  3 N  4 sector count of the track
//           6 density  7 deleted mark  8 status  14 data size
//
// Tracks of a two-sided disk are stored as track index 2*C + H.
#ifndef D88CUT_IMAGE_D88IMAGE_H
#define D88CUT_IMAGE_D88IMAGE_H

#include "image_stream.h"

#include <cstdint>

constexpr int32_t MAX_DISKS = 64;
constexpr int32_t MAX_TRACKS = 164;
constexpr int32_t DISK_HEADER_SIZE = 688; // 0x2B0
constexpr int32_t SECTOR_HEADER_SIZE = 16;
// Size codes above 23 would make 128 << N overflow a positive 32-bit count.
constexpr int32_t MAX_SIZE_CODE = 23;

// Byte-order helpers: every multi-byte field of an image is assembled through
// these, so the reader works the same on any host.
uint32_t getLE32(const uint8_t* p);
uint16_t getLE16(const uint8_t* p);

// Header fields are kept bit for bit in signed fields; spelled out because a
// plain conversion of values of 2^31 and above is implementation-defined.
constexpr int32_t toSigned32(uint32_t v)
{
    return v <= static_cast<uint32_t>(INT32_MAX)
               ? static_cast<int32_t>(v)
               : static_cast<int32_t>(v - 0x80000000u) + INT32_MIN;
}

// A sector count is at most 65,535, so no track holds more records than
// that: a walk that goes on longer has left every track behind, and ends.
constexpr int32_t MAX_WALK_RECORDS = 65536;

// A sector's place: its track index and the four ID fields.
struct SectorAddress {
    int32_t track;
    int32_t c;
    int32_t h;
    int32_t r;
    int32_t n;
};

// What a lookup finds of a sector, its data left unread: why a run stopped.
struct SectorFind {
    bool trackThere = false; // the track table leads to the track
    bool found = false;      // a record has the sector's ID
    int32_t dataSize = 0;    // the found record's, as its header says
    // Not found, but a record of the same R under another C, H or N: its ID.
    bool renumbered = false;
    uint8_t otherId[4] = {};
};

// The walk tables are left uninitialised, see walkRecords.
// NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
class D88Image {
public:
    // cppcheck-suppress uninitMemberVar ; the walk tables, see walkRecords
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
    D88Image() = default;
    ~D88Image() = default;
    D88Image(const D88Image&) = delete;
    D88Image& operator=(const D88Image&) = delete;

    // With a path: opens the file and finds its disks; false if it cannot be
    // opened. With nullptr: closes the reader; always true.
    bool open(const char* path);
    int32_t diskCount() const { return numDisks; }

    // Loads disk i's header; false on a closed reader, a bad index or a
    // header that can no longer be read whole (then no disk is selected).
    bool selectDisk(int32_t i);

    // Sector numbers R of the first and last sector of every track, used by
    // readSectors to step from one track to the next.
    void setSectorRange(int32_t first, int32_t last)
    {
        firstSector = first;
        lastSector = last;
    }

    int32_t currentDisk() const { return curDisk; }
    const char* diskName() const { return name; }
    int32_t mediaType() const { return media; }
    // The selected disk's header: its write-protect byte, its size field as
    // stored, and its track table's entry for a track (0 outside 0 to 163).
    bool writeProtected() const { return protect != 0; }
    uint32_t sizeField() const { return static_cast<uint32_t>(diskSize); }
    int32_t trackOffset(int32_t track) const
    {
        return track >= 0 && track < MAX_TRACKS ? trackPos[track] : 0;
    }

    // Finds the sector with ID C/H/R/N on a track of the selected disk and
    // copies at most maxLength of its data bytes to dest. Returns the bytes
    // stored, 0 when nothing was read.
    int32_t readSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* dest,
                       int32_t maxLength);

    // Reads length bytes of consecutive sectors of size code n, starting at
    // the given address and going on from lastSector of one track to
    // firstSector of the next. Returns the bytes of the sectors read whole.
    int32_t readSectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n, uint8_t* dest,
                        int32_t length);
    // The sector that follows at in a run, as readSectors steps. at must be
    // one that a read found, so that its track, C and R are small.
    SectorAddress nextInRun(SectorAddress at) const;
    // Looks the sector up as readSector does, reading no data: whether it
    // is there and what its record holds, or what stands in its place.
    SectorFind findSector(const SectorAddress& at);

    // Stores the C, H, R, N of each sector header of a track, 4 bytes each
    // in track order, into out. Returns the bytes stored.
    int32_t readTrackIds(int32_t track, uint8_t* out, int32_t capacity);

    // The open image's identity, for telling whether another open file is
    // the image itself.
    FileIdentity fileIdentity() const { return stream.identity(); }
    // The errno-style code of the first read of the image that failed with
    // an error since open, 0 when none did. A failed read counts as the end
    // of the file to every operation.
    int readError() const { return stream.error(); }
    // Reads of the image that an error left short since it was opened.
    uint64_t readFailures() const { return stream.failures(); }

private:
    // What one walk of a track's records found, in walk order: the path of a
    // walk does not depend on the sector sought, so one walk serves every
    // lookup on the track. Kept until the buffer is dropped.
    struct TrackWalk {
        int64_t start = -1; // where the walked track starts; -1: no walk kept
        int32_t records = 0;
        bool ended = false; // false: a match stopped it, and it can go on
    };
    // One record of the walk, its fields side by side, so that the records
    // of a real track lie in one page.
    struct WalkRecord {
        int64_t dataPos; // where its data lies
        uint32_t id;     // C, H, R and N, as packId makes it
        uint16_t dataSize;
    };

    // A hash of the IDs of a long walk to their first record, so that a
    // lookup on a track of thousands of records does not search them all.
    // Slots of an older walk are told apart by their generation, so none
    // needs clearing but once, when the first long walk comes: a walk of a
    // real track never grows long enough to use it, and leaves its pages
    // untouched.
    struct WalkIndex {
        static constexpr int32_t SLOTS = 2 * MAX_WALK_RECORDS; // a power of two
        bool cleared = false;
        uint32_t generation = 0;
        int32_t indexed = 0; // records of the walk entered so far
    };

    // No disk selected: its fields say so. The track table is left as it is.
    void dropSelection();
    int64_t trackStart(int32_t track) const;
    void forgetWalk() { walk.start = -1; }
    void startWalk(int64_t start);
    // The first record kept of the walk with the ID key, or -1.
    int32_t findKept(uint32_t key);
    // Walks on from the last record kept until one has the ID key or the
    // walk ends; returns its index, or -1.
    int32_t walkOn(uint32_t key);
    // The record of the walk of the track that start begins with, -1 if none.
    int32_t lookUp(int64_t start, uint32_t key);

    // The image file; closed while the reader is closed.
    ImageStream stream;
    int32_t curDisk = -1;
    int32_t numDisks = 0;
    int32_t firstSector = 1;
    int32_t lastSector = 16;
    int32_t diskPos[MAX_DISKS] = {};
    int32_t diskSize = 0;
    int32_t diskBase = -1;
    int32_t trackPos[MAX_TRACKS] = {};
    int32_t media = -1;
    uint8_t protect = 0;
    char name[17] = {};
    TrackWalk walk;
    WalkIndex walkIndex;
    // The tables of the walk last, after every field the reader sets at its
    // start, so that a run on real tracks touches the fewest pages: they are
    // left uninitialised, as an entry is read only after the walk wrote it
    // and the stamps are cleared before first use.
    // NOLINTBEGIN(cppcoreguidelines-pro-type-member-init)
    WalkRecord walkRecords[MAX_WALK_RECORDS];
    uint32_t slotGeneration[WalkIndex::SLOTS];
    int32_t slotRecord[WalkIndex::SLOTS];
    // NOLINTEND(cppcoreguidelines-pro-type-member-init)
};

#endif
