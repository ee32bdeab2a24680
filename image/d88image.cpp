#include "d88image.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int32_t DISK_SIZE_OFFSET = 0x1C;
constexpr int32_t WRITE_PROTECT_OFFSET = 0x1A;
constexpr int32_t MEDIA_TYPE_OFFSET = 0x1B;
constexpr int32_t TRACK_TABLE_OFFSET = 0x20;
constexpr int32_t NAME_LENGTH = 16;

constexpr int32_t SECTOR_COUNT_OFFSET = 4;
constexpr int32_t DATA_SIZE_OFFSET = 14;

// Records with more data than this lie so far apart that a fill for a header
// would carry mostly data the walk steps over: the next header is read alone,
// from the file's map where there is one.
constexpr int32_t FAR_APART_DATA_SIZE = static_cast<int32_t>(ImageStream::BUFFER_SIZE / 2);

// Walks no longer than this are searched one record after another.
constexpr int32_t SHORT_WALK = 256;

// C, H, R and N as one value, as a sector header holds them.
uint32_t packId(const uint8_t* header)
{
    return static_cast<uint32_t>(header[0]) << 24 | static_cast<uint32_t>(header[1]) << 16 |
           static_cast<uint32_t>(header[2]) << 8 | header[3];
}

} // namespace

uint32_t getLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t getLE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void D88Image::dropSelection()
{
    diskBase = -1;
    curDisk = -1;
    media = -1;
    protect = 0;
    diskSize = 0;
    name[0] = '\0';
}

bool D88Image::open(const char* path)
{
    // A second open on a reader that holds an image closes the first one.
    if (path == nullptr || stream.isOpen()) {
        stream.close();
        numDisks = 0;
        curDisk = -1;
        media = -1;
    }
    if (path == nullptr) {
        return true;
    }
    if (!stream.open(path)) {
        return false;
    }
    // Nothing of an earlier image's disk may be read at this file's offsets.
    dropSelection();
    std::fill(std::begin(trackPos), std::end(trackPos), 0);
    forgetWalk();

    // Sizes are followed as they stand; the total is kept in 64 bits so that
    // a run of large sizes ends the scan instead of overflowing. The headers
    // lie a disk apart, so they are read past the buffer.
    int64_t total = 0;
    uint8_t header[DISK_HEADER_SIZE];
    while (numDisks < MAX_DISKS && total <= INT32_MAX) {
        diskPos[numDisks] = static_cast<int32_t>(total);
        if (!stream.seek(total) ||
            stream.readAlone(header, DISK_HEADER_SIZE) != static_cast<size_t>(DISK_HEADER_SIZE)) {
            break;
        }
        total += getLE32(header + DISK_SIZE_OFFSET);
        ++numDisks;
    }
    return true;
}

bool D88Image::selectDisk(int32_t i)
{
    if (!stream.isOpen()) {
        return false;
    }
    dropSelection();
    if (i < 0 || i >= numDisks) {
        return false;
    }

    // The file may have shrunk since open; a header that no longer reads
    // whole leaves no disk selected rather than a half-loaded one. Read it
    // fresh from the file, never from what the buffer kept of it.
    stream.drop();
    forgetWalk();
    uint8_t header[DISK_HEADER_SIZE];
    if (!stream.seek(diskPos[i]) ||
        stream.read(header, DISK_HEADER_SIZE) != static_cast<size_t>(DISK_HEADER_SIZE)) {
        return false;
    }

    diskBase = diskPos[i];
    for (int32_t t = 0; t < MAX_TRACKS; ++t) {
        trackPos[t] = toSigned32(getLE32(header + TRACK_TABLE_OFFSET + 4 * static_cast<size_t>(t)));
    }
    media = header[MEDIA_TYPE_OFFSET];
    protect = header[WRITE_PROTECT_OFFSET];
    diskSize = toSigned32(getLE32(header + DISK_SIZE_OFFSET));

    // Bounded copy: stop at the first NUL, pad with NUL; name[16] stays NUL.
    int32_t k = 0;
    for (; k < NAME_LENGTH && header[k] != 0; ++k) {
        name[k] = static_cast<char>(header[k]);
    }
    for (; k < NAME_LENGTH; ++k) {
        name[k] = '\0';
    }

    curDisk = i;
    return true;
}

int64_t D88Image::trackStart(int32_t track) const
{
    if (!stream.isOpen() || track < 0 || track >= MAX_TRACKS) {
        return -1;
    }
    const int32_t offset = trackPos[track];
    // Signed on purpose: an entry of 2^31 or more is negative and passes here,
    // to be caught below as a position before the start of the file.
    if (offset == 0 || offset > diskSize) {
        return -1;
    }
    const int64_t pos = static_cast<int64_t>(diskBase) + offset;
    return pos < 0 ? -1 : pos;
}

int32_t D88Image::readSector(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                             uint8_t* dest, int32_t maxLength)
{
    const int64_t start = trackStart(track);
    // An ID field outside 0 to 255 matches no header byte.
    const auto isByte = [](int32_t v) { return v >= 0 && v <= 0xFF; };
    if (start < 0 || !isByte(c) || !isByte(h) || !isByte(r) || !isByte(n)) {
        return 0;
    }
    const uint32_t key = static_cast<uint32_t>(c) << 24 | static_cast<uint32_t>(h) << 16 |
                         static_cast<uint32_t>(r) << 8 | static_cast<uint32_t>(n);
    const int32_t found = lookUp(start, key);
    if (found < 0) {
        return 0;
    }
    const int32_t dataSize = walkRecords[found].dataSize;
    const int32_t take = dataSize < maxLength ? dataSize : maxLength;
    if (take <= 0 || !stream.seek(walkRecords[found].dataPos)) {
        return 0;
    }
    // Short at the end of the file: report what actually arrived.
    return static_cast<int32_t>(stream.read(dest, static_cast<size_t>(take)));
}

int32_t D88Image::lookUp(int64_t start, uint32_t key)
{
    if (walk.start != start) {
        startWalk(start);
    }
    int32_t found = findKept(key);
    if (found < 0 && !walk.ended) {
        found = walkOn(key);
    }
    return found;
}

SectorFind D88Image::findSector(const SectorAddress& at)
{
    SectorFind what;
    const int64_t start = trackStart(at.track);
    what.trackThere = start >= 0;
    const auto isByte = [](int32_t v) { return v >= 0 && v <= 0xFF; };
    if (start < 0 || !isByte(at.c) || !isByte(at.h) || !isByte(at.r) || !isByte(at.n)) {
        return what;
    }
    const uint32_t key = static_cast<uint32_t>(at.c) << 24 | static_cast<uint32_t>(at.h) << 16 |
                         static_cast<uint32_t>(at.r) << 8 | static_cast<uint32_t>(at.n);
    const int32_t found = lookUp(start, key);
    if (found >= 0) {
        what.found = true;
        what.dataSize = walkRecords[found].dataSize;
        return what;
    }
    // A walk that failed to read is not kept, and then shows nothing more.
    if (walk.start != start) {
        return what;
    }
    for (int32_t k = 0; k < walk.records; ++k) {
        const uint32_t id = walkRecords[k].id;
        if ((id >> 8 & 0xFFu) == static_cast<uint32_t>(at.r)) {
            what.renumbered = true;
            what.otherId[0] = static_cast<uint8_t>(id >> 24);
            what.otherId[1] = static_cast<uint8_t>(id >> 16);
            what.otherId[2] = static_cast<uint8_t>(id >> 8);
            what.otherId[3] = static_cast<uint8_t>(id);
            break;
        }
    }
    return what;
}

void D88Image::startWalk(int64_t start)
{
    walk.start = start;
    walk.records = 0;
    walk.ended = false;
    walkIndex.indexed = 0;
    // After 2^32 walks the oldest stamps would pass for new ones.
    if (++walkIndex.generation == 0) {
        walkIndex.cleared = false;
        walkIndex.generation = 1;
    }
}

int32_t D88Image::findKept(uint32_t key)
{
    if (walk.records <= SHORT_WALK) {
        for (int32_t k = 0; k < walk.records; ++k) {
            if (walkRecords[k].id == key) {
                return k;
            }
        }
        return -1;
    }
    if (!walkIndex.cleared) {
        std::fill(std::begin(slotGeneration), std::end(slotGeneration), 0u);
        walkIndex.cleared = true;
    }
    constexpr uint32_t MASK = WalkIndex::SLOTS - 1;
    const auto slotOf = [](uint32_t id) { return (id * 0x9E3779B1u) >> 15 & MASK; };
    // Records walked since the last lookup join the index; an ID already in
    // it keeps its first record.
    for (; walkIndex.indexed < walk.records; ++walkIndex.indexed) {
        const uint32_t id = walkRecords[walkIndex.indexed].id;
        uint32_t slot = slotOf(id);
        while (slotGeneration[slot] == walkIndex.generation &&
               walkRecords[slotRecord[slot]].id != id) {
            slot = (slot + 1) & MASK;
        }
        if (slotGeneration[slot] != walkIndex.generation) {
            slotGeneration[slot] = walkIndex.generation;
            slotRecord[slot] = walkIndex.indexed;
        }
    }
    for (uint32_t slot = slotOf(key); slotGeneration[slot] == walkIndex.generation;
         slot = (slot + 1) & MASK) {
        if (walkRecords[slotRecord[slot]].id == key) {
            return slotRecord[slot];
        }
    }
    return -1;
}

int32_t D88Image::walkOn(uint32_t key)
{
    int64_t pos = walk.start;
    bool farApart = false;
    if (walk.records > 0) {
        const int32_t last = walk.records - 1;
        pos = walkRecords[last].dataPos + walkRecords[last].dataSize;
        farApart = walkRecords[last].dataSize > FAR_APART_DATA_SIZE;
    }
    uint8_t header[SECTOR_HEADER_SIZE];
    while (walk.records < MAX_WALK_RECORDS) {
        const uint64_t failuresBefore = stream.failures();
        const size_t got = stream.seek(pos) ? (farApart ? stream.readFar(header, SECTOR_HEADER_SIZE)
                                                        : stream.read(header, SECTOR_HEADER_SIZE))
                                            : 0;
        if (got != static_cast<size_t>(SECTOR_HEADER_SIZE)) {
            // A read that failed may succeed when asked again: keep no end.
            if (stream.failures() != failuresBefore) {
                forgetWalk();
                return -1;
            }
            break;
        }
        // Every header carries the count; the one in hand decides. A count of
        // 0 ends the walk before its ID is looked at.
        const int32_t sectorCount = getLE16(header + SECTOR_COUNT_OFFSET);
        if (sectorCount == 0) {
            break;
        }
        const int32_t record = walk.records++;
        const uint16_t dataSize = getLE16(header + DATA_SIZE_OFFSET);
        walkRecords[record].id = packId(header);
        walkRecords[record].dataPos = pos + SECTOR_HEADER_SIZE;
        walkRecords[record].dataSize = dataSize;
        const bool last = record == sectorCount - 1;
        if (walkRecords[record].id == key) {
            walk.ended = last;
            return record;
        }
        if (last) {
            break;
        }
        pos += SECTOR_HEADER_SIZE + dataSize;
        farApart = dataSize > FAR_APART_DATA_SIZE;
    }
    walk.ended = true;
    return -1;
}

int32_t D88Image::readSectors(int32_t track, int32_t c, int32_t h, int32_t r, int32_t n,
                              uint8_t* dest, int32_t length)
{
    if (n < 0 || n > MAX_SIZE_CODE) {
        return 0;
    }
    int32_t chunk = 128 << n;
    int32_t done = 0;
    while (done < length) {
        if (chunk > length - done) {
            chunk = length - done;
        }
        if (readSector(track, c, h, r, n, dest + done, chunk) < chunk) {
            return done;
        }
        done += chunk;
        const SectorAddress next = nextInRun({track, c, h, r, n});
        track = next.track;
        c = next.c;
        h = next.h;
        r = next.r;
    }
    return done;
}

SectorAddress D88Image::nextInRun(SectorAddress at) const
{
    // A read of at proves track, C and R small (at most 163 and 255), so
    // none of these increments can overflow.
    if (at.r == lastSector) {
        ++at.track;
        if (at.h == 0) {
            at.h = 1;
        } else {
            at.h = 0;
            ++at.c;
        }
        at.r = firstSector;
    } else {
        ++at.r;
    }
    return at;
}

int32_t D88Image::readTrackIds(int32_t track, uint8_t* out, int32_t capacity)
{
    const int64_t start = trackStart(track);
    if (start < 0 || !stream.seek(start)) {
        return 0;
    }

    uint8_t header[SECTOR_HEADER_SIZE];
    int32_t stored = 0;
    bool farApart = false;
    // Unlike readSector there is no stop on a sector count of 0: such a
    // header is listed and the walk goes on into what follows it.
    for (int32_t record = 0;
         record < MAX_WALK_RECORDS && static_cast<int64_t>(stored) + 4 <= capacity; ++record) {
        const size_t got = farApart ? stream.readFar(header, SECTOR_HEADER_SIZE)
                                    : stream.read(header, SECTOR_HEADER_SIZE);
        if (got != static_cast<size_t>(SECTOR_HEADER_SIZE)) {
            break;
        }
        for (int32_t k = 0; k < 4; ++k) {
            out[stored + k] = header[k];
        }
        stored += 4;
        const int32_t dataSize = getLE16(header + DATA_SIZE_OFFSET);
        stream.skip(dataSize);
        farApart = dataSize > FAR_APART_DATA_SIZE;
        if (record == getLE16(header + SECTOR_COUNT_OFFSET) - 1) {
            break;
        }
    }
    return stored;
}
