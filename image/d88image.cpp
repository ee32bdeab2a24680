#include "d88image.h"

namespace {

constexpr int32_t DISK_SIZE_OFFSET = 0x1C;
constexpr int32_t MEDIA_TYPE_OFFSET = 0x1B;
constexpr int32_t TRACK_TABLE_OFFSET = 0x20;
constexpr int32_t NAME_LENGTH = 16;

constexpr int32_t SECTOR_COUNT_OFFSET = 4;
constexpr int32_t DATA_SIZE_OFFSET = 14;

// Size codes above 23 would make 128 << N overflow a positive 32-bit count.
constexpr int32_t MAX_SIZE_CODE = 23;

// Header fields are kept bit for bit in signed fields; spelled out because a
// plain conversion of values of 2^31 and above is implementation-defined.
int32_t toSigned32(uint32_t v)
{
    if (v <= static_cast<uint32_t>(INT32_MAX)) {
        return static_cast<int32_t>(v);
    }
    return static_cast<int32_t>(v - 0x80000000u) + INT32_MIN;
}

bool idMatches(const uint8_t* header, int32_t c, int32_t h, int32_t r, int32_t n)
{
    return header[0] == c && header[1] == h && header[2] == r && header[3] == n;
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

    // Sizes are followed as they stand; the total is kept in 64 bits so that
    // a run of large sizes ends the scan instead of overflowing. The headers
    // lie a disk apart, so they are read past the buffer.
    int64_t total = 0;
    uint8_t header[DISK_HEADER_SIZE];
    while (numDisks < MAX_DISKS && total <= INT32_MAX) {
        diskPos[numDisks] = static_cast<int32_t>(total);
        if (!stream.seek(total) || stream.readUnbuffered(header, DISK_HEADER_SIZE) !=
                                       static_cast<size_t>(DISK_HEADER_SIZE)) {
            break;
        }
        total += getLE32(header + DISK_SIZE_OFFSET);
        ++numDisks;
    }
    // A path whose very first read errs, rather than ends, names no file that
    // holds bytes at all (a directory): it cannot be opened as an image.
    if (numDisks == 0 && stream.failed()) {
        stream.close();
        return false;
    }
    return true;
}

bool D88Image::selectDisk(int32_t i)
{
    if (!stream.isOpen()) {
        return false;
    }
    diskBase = -1;
    curDisk = -1;
    media = -1;
    diskSize = 0;
    name[0] = '\0';
    if (i < 0 || i >= numDisks) {
        return false;
    }

    // The file may have shrunk since open; a header that no longer reads
    // whole leaves no disk selected rather than a half-loaded one. Read it
    // fresh from the file, never from what the buffer kept of it.
    stream.drop();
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
    if (start < 0 || !stream.seek(start)) {
        return 0;
    }

    uint8_t header[SECTOR_HEADER_SIZE];
    // 64 bits: headers that disagree on the count can walk on through the
    // rest of the file, past any 32-bit record number.
    for (int64_t record = 0;; ++record) {
        if (stream.read(header, SECTOR_HEADER_SIZE) != static_cast<size_t>(SECTOR_HEADER_SIZE)) {
            return 0;
        }
        // Every header carries the count; the one in hand decides.
        const int32_t sectorCount = getLE16(header + SECTOR_COUNT_OFFSET);
        const int32_t dataSize = getLE16(header + DATA_SIZE_OFFSET);
        if (sectorCount == 0) {
            return 0;
        }
        if (idMatches(header, c, h, r, n)) {
            const int32_t take = dataSize < maxLength ? dataSize : maxLength;
            if (take <= 0) {
                return 0;
            }
            // Short at the end of the file: report what actually arrived.
            return static_cast<int32_t>(stream.read(dest, static_cast<size_t>(take)));
        }
        stream.skip(dataSize);
        if (record == sectorCount - 1) {
            return 0;
        }
    }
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
        // The read just made proves track, C and R are small (at most 163
        // and 255), so none of these increments can overflow.
        if (r == lastSector) {
            ++track;
            if (h == 0) {
                h = 1;
            } else {
                h = 0;
                ++c;
            }
            r = firstSector;
        } else {
            ++r;
        }
    }
    return done;
}

int32_t D88Image::readTrackIds(int32_t track, uint8_t* out, int32_t capacity)
{
    const int64_t start = trackStart(track);
    if (start < 0 || !stream.seek(start)) {
        return 0;
    }

    uint8_t header[SECTOR_HEADER_SIZE];
    int32_t stored = 0;
    // Unlike readSector there is no stop on a sector count of 0: such a
    // header is listed and the walk goes on into what follows it.
    for (int64_t record = 0; static_cast<int64_t>(stored) + 4 <= capacity; ++record) {
        if (stream.read(header, SECTOR_HEADER_SIZE) != static_cast<size_t>(SECTOR_HEADER_SIZE)) {
            break;
        }
        for (int32_t k = 0; k < 4; ++k) {
            out[stored + k] = header[k];
        }
        stored += 4;
        stream.skip(getLE16(header + DATA_SIZE_OFFSET));
        if (record == getLE16(header + SECTOR_COUNT_OFFSET) - 1) {
            break;
        }
    }
    return stored;
}
