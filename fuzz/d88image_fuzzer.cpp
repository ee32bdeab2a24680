// Fuzz entry for the image reader. The input is taken as a whole image file
// and driven through every call that the tool makes, the tool's extraction
// runs on every disk, and the rest of the reader's interface. Besides the
// sanitizers, it checks the promises of the interface: result ranges, the
// disk scan against a model, and the closed, open and selected states.
//
// Built into the libFuzzer target and into the replay program of the tests.
#include "d88image.h"
#include "fuzz_params.h"
#include "image_stream.h"
#include "open_descriptors.h"
#include "product.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace d88fuzz;
using d88test::openDescriptors;

namespace {

constexpr int32_t DISK_SIZE_OFFSET = 0x1C;
constexpr int32_t TRACK_TABLE_OFFSET = 0x20;
constexpr int32_t WRITE_PROTECT_OFFSET = 0x1A;
constexpr int32_t MEDIA_TYPE_OFFSET = 0x1B;
constexpr int32_t NAME_LENGTH = 16;

// Room for 1,024 ID entries: a listing that runs on past its track through
// the rest of the file is cut short here.
constexpr int32_t LISTING_CAPACITY = 4096;

// The tool's extraction table: PROG, then MUS00 to MUS11.
std::vector<ExtractRow> toolRuns()
{
    std::vector<ExtractRow> runs;
    std::transform(std::begin(CUT_FILES.files), std::end(CUT_FILES.files), std::back_inserter(runs),
                   [](const CutFile& file) { return file.row; });
    return runs;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "d88image fuzz: broken promise: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

void expect(bool ok, const char* what)
{
    if (!ok) {
        fail(what);
    }
}

// The reader only opens paths, so each input goes through one file per
// process, in memory where the system offers that.
class InputFile {
public:
    InputFile() : path(makePath()) {}
    ~InputFile() { std::remove(path.c_str()); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& name() const { return path; }

    void write(const uint8_t* data, size_t size) const
    {
        expect(tryWrite(data, size), "the input file can be created");
    }

    // False when the file cannot be opened for writing at all, as Windows
    // refuses for a file that a reader holds mapped.
    bool tryWrite(const uint8_t* data, size_t size) const
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            return false;
        }
        const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
        expect(std::fclose(file) == 0 && written, "the input file can be written");
        return true;
    }

private:
    static std::string makePath()
    {
        std::error_code error;
        std::filesystem::path dir;
        const char* tmp = std::getenv("TMPDIR");
        if (tmp != nullptr && *tmp != '\0') {
            dir = tmp;
        } else if (std::filesystem::is_directory("/dev/shm", error)) {
            dir = "/dev/shm";
        } else {
            dir = std::filesystem::temp_directory_path(error);
        }
        std::random_device random;
        const auto tag = static_cast<unsigned long long>(random()) << 32 | random();
        return (dir / ("d88image-fuzz-" + std::to_string(tag) + ".d88")).string();
    }

    std::string path;
};

uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Where the disks of an image start, found as the reader's scan must find
// them: follow each size field while a whole 688-byte header is left.
std::vector<size_t> diskOffsets(const uint8_t* data, size_t size)
{
    std::vector<size_t> offsets;
    uint64_t total = 0;
    while (offsets.size() < static_cast<size_t>(MAX_DISKS) && total + DISK_HEADER_SIZE <= size) {
        offsets.push_back(static_cast<size_t>(total));
        total += le32(data + total + DISK_SIZE_OFFSET);
    }
    return offsets;
}

// Every read lands at the end of the one buffer of the tool's size, so that
// a byte stored beyond the length asked for hits the sanitizer's red zone.
class Buffer {
public:
    uint8_t* endMinus(int32_t length)
    {
        return bytes.data() + bytes.size() - static_cast<size_t>(length > 0 ? length : 0);
    }

private:
    std::vector<uint8_t> bytes = std::vector<uint8_t>(static_cast<size_t>(SECTOR_BUFFER_SIZE));
};

bool isRunResult(int32_t got, int32_t length, int32_t n)
{
    if (got < 0 || got > (length > 0 ? length : 0)) {
        return false;
    }
    // A run that stops early has read only whole chunks.
    return got == length || n < 0 || n > 23 || got % (128 << n) == 0;
}

void checkListing(D88Image& image, int32_t track, Buffer& buffer, int32_t capacity)
{
    const int32_t got = image.readTrackIds(track, buffer.endMinus(capacity), capacity);
    expect(got >= 0 && got % 4 == 0 && got <= (capacity > 0 ? capacity : 0),
           "readTrackIds stores whole entries within the capacity");
    if (track < 0 || track >= MAX_TRACKS) {
        expect(got == 0, "readTrackIds refuses a track index outside 0 to 163");
    }
}

void checkFind(const SectorFind& find)
{
    expect(find.trackThere || !find.found, "findSector finds no sector on a track not there");
    expect(!(find.found && find.renumbered), "findSector tells of another ID only when not found");
    expect(find.found || find.dataSize == 0, "findSector gives a data size only when found");
}

// Finds a sector as one walk from the track's start in the file's bytes
// finds it, the whole walk each time: the result and where its data is.
int32_t walkFromTrackStart(const uint8_t* data, size_t size, size_t diskBase, int32_t track,
                           const int32_t (&id)[4], int32_t maxLength, const uint8_t** found)
{
    const uint8_t* header = data + diskBase;
    if (track < 0 || track >= MAX_TRACKS) {
        return 0;
    }
    const int32_t entry =
        toSigned32(le32(header + TRACK_TABLE_OFFSET + 4 * static_cast<size_t>(track)));
    const int32_t diskSize = toSigned32(le32(header + DISK_SIZE_OFFSET));
    int64_t pos = static_cast<int64_t>(diskBase) + entry;
    if (entry == 0 || entry > diskSize || pos < 0) {
        return 0;
    }
    for (int32_t record = 0; record < MAX_WALK_RECORDS; ++record) {
        if (static_cast<uint64_t>(pos) + SECTOR_HEADER_SIZE > size) {
            return 0;
        }
        const uint8_t* h = data + pos;
        const int32_t count = h[4] | h[5] << 8;
        const int32_t dataSize = h[14] | h[15] << 8;
        if (count == 0) {
            return 0;
        }
        if (h[0] == id[0] && h[1] == id[1] && h[2] == id[2] && h[3] == id[3]) {
            const int32_t take = dataSize < maxLength ? dataSize : maxLength;
            const uint64_t start = static_cast<uint64_t>(pos) + SECTOR_HEADER_SIZE;
            const uint64_t left = start < size ? size - start : 0;
            *found = data + start;
            return take <= 0 ? 0
                             : static_cast<int32_t>(std::min(static_cast<uint64_t>(take), left));
        }
        pos += SECTOR_HEADER_SIZE + dataSize;
        if (record == count - 1) {
            return 0;
        }
    }
    return 0;
}

// Lookups hopping between the tool's tracks in an order the input chooses,
// each against a fresh walk of the file's bytes: what the reader keeps of
// earlier walks must never change a result.
void checkLookups(D88Image& image, const uint8_t* data, size_t size, size_t diskBase,
                  Buffer& buffer, const FuzzParams& params)
{
    static const int32_t tracks[] = {0,  1,  2,  3,  4,  5,  6,  7,  62, 63, 64,
                                     65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 163};
    constexpr auto TRACK_COUNT = static_cast<int32_t>(std::size(tracks));
    const auto stride = static_cast<uint32_t>(params.first) | 1u;
    for (uint32_t k = 0; k < 160; ++k) {
        const uint32_t pick = k * stride + static_cast<uint32_t>(params.last);
        const int32_t track = tracks[pick % TRACK_COUNT];
        const int32_t id[4] = {track >> 1, track & 1, static_cast<int32_t>(pick / 7 % 18) - 1, 1};
        const int32_t maxLength = k % 5 == 0 ? params.length : ID_READ_SIZE;
        const uint8_t* wanted = nullptr;
        const int32_t expected =
            walkFromTrackStart(data, size, diskBase, track, id, maxLength, &wanted);
        uint8_t* dest = buffer.endMinus(maxLength);
        const int32_t got = image.readSector(track, id[0], id[1], id[2], id[3], dest, maxLength);
        expect(got == expected, "readSector finds what a walk from the track's start finds");
        expect(got <= 0 || std::memcmp(dest, wanted, static_cast<size_t>(got)) == 0,
               "readSector gives the bytes of the sector a walk finds");
    }
}

// What the tool does for one disk, its runs, and the rest of the interface.
void driveDisk(D88Image& image, Buffer& buffer, const FuzzParams& params, bool fullWork)
{
    image.setSectorRange(FIRST_SECTOR, LAST_SECTOR);
    const int32_t id = image.readSector(ID_TRACK, ID_C, ID_H, ID_R, ID_N,
                                        buffer.endMinus(ID_READ_SIZE), ID_READ_SIZE);
    expect(id >= 0 && id <= ID_READ_SIZE, "readSector stays within maxLength");
    if (!fullWork) {
        return;
    }

    static const std::vector<ExtractRow> runs = toolRuns();
    for (const ExtractRow& run : runs) {
        const int32_t length = run.skip + run.length;
        const int32_t got = image.readSectors(run.track, cylinderOf(run.track), headOf(run.track),
                                              run.r, run.n, buffer.endMinus(length), length);
        expect(isRunResult(got, length, run.n), "readSectors of a tool run gives whole sectors");
        if (got < length) {
            // Where the run stopped and why, as the cut notes it.
            SectorAddress at = {run.track, cylinderOf(run.track), headOf(run.track), run.r, run.n};
            for (int32_t k = 0; k < got / (128 << run.n); ++k) {
                at = image.nextInRun(at);
            }
            checkFind(image.findSector(at));
        }
    }
    for (int32_t track = -1; track <= MAX_TRACKS; ++track) {
        checkListing(image, track, buffer, LISTING_CAPACITY);
    }

    image.setSectorRange(params.first, params.last);
    const int32_t one = image.readSector(params.track, params.c, params.h, params.r, params.n,
                                         buffer.endMinus(params.length), params.length);
    expect(one >= 0 && one <= (params.length > 0 ? params.length : 0) && one <= 0xFFFF,
           "readSector stays within maxLength and the data size");
    const int32_t got = image.readSectors(params.track, params.c, params.h, params.r, params.n,
                                          buffer.endMinus(params.length), params.length);
    expect(isRunResult(got, params.length, params.n), "readSectors gives whole chunks");
    checkListing(image, params.track, buffer, params.capacity);
    checkFind(image.findSector({params.track, params.c, params.h, params.r, params.n}));
}

// The reader's stream alone, against the bytes of the file: seeks and reads
// whose positions and counts come from the input itself, so that they fall
// anywhere against the buffer and past the end.
void checkStream(const std::string& path, const uint8_t* data, size_t size, Buffer& buffer)
{
    ImageStream stream;
    expect(stream.open(path.c_str()), "the stream opens a readable file");
    constexpr size_t OP_SIZE = 7;
    constexpr size_t MAX_OPS = 64;
    uint64_t reads = 0;
    for (size_t at = 0; at + OP_SIZE <= size && at / OP_SIZE < MAX_OPS; at += OP_SIZE) {
        const uint8_t* op = data + at;
        const auto pos = static_cast<int64_t>(le32(op) % (static_cast<uint64_t>(size) + 0x20000));
        // Every read of the reader is smaller than the buffer.
        const auto count = static_cast<size_t>(op[4] | op[5] << 8);
        if ((op[6] & 2) != 0) {
            stream.drop();
        }
        expect(stream.seek(pos), "the stream seeks to any position from 0 on");
        uint8_t* dest = buffer.endMinus(static_cast<int32_t>(count));
        const size_t got = stream.read(dest, count);
        ++reads;
        const size_t left = static_cast<uint64_t>(pos) < size ? size - static_cast<size_t>(pos) : 0;
        expect(got == std::min(count, left), "a read gives the bytes the file has there");
        expect(got == 0 || std::memcmp(dest, data + pos, got) == 0,
               "a read gives the file's bytes at its position");
    }
    // A read that comes back short is asked again, so one that reaches the
    // end of the file costs a second read, which finds nothing.
    expect(stream.fileReads() <= 2 * reads, "the file is read at most twice for each read");
}

void expectClosed(D88Image& image, Buffer& buffer)
{
    expect(image.diskCount() == 0, "a closed reader counts no disks");
    expect(image.currentDisk() == -1 && image.mediaType() == -1,
           "a closed reader has no disk selected");
    expect(!image.selectDisk(0), "a closed reader selects nothing");
    expect(image.readSector(0, 0, 0, 2, 1, buffer.endMinus(ID_READ_SIZE), ID_READ_SIZE) == 0,
           "a closed reader reads no sector");
    expect(image.readSectors(1, 0, 1, 1, 1, buffer.endMinus(0x6800), 0x6800) == 0,
           "a closed reader reads no run");
    expect(image.readTrackIds(0, buffer.endMinus(LISTING_CAPACITY), LISTING_CAPACITY) == 0,
           "a closed reader lists no track");
}

// A file whose every read fails, where the system has one (Linux's memory
// file of this process gives EIO at offset 0): the stream reads nothing and
// keeps the error.
void checkFailingStream(Buffer& buffer)
{
    ImageStream stream;
    if (!stream.open("/proc/self/mem")) {
        return;
    }
    expect(stream.seek(0), "the stream seeks to 0");
    expect(stream.read(buffer.endMinus(DISK_HEADER_SIZE), DISK_HEADER_SIZE) == 0,
           "a failed read gives nothing");
    expect(stream.error() != 0 && stream.failures() > 0, "a failed read is kept");

    // Nor can such a file be mapped, so its far reads are kept instead: a
    // failed one gives nothing, and at this process's own bytes (their
    // address) one gives them, and a second there, far or plain, reads the
    // file no more.
    // Under an emulator or Wine the file is not this process's memory: a
    // plain read there tells.
    expect(stream.readFar(buffer.endMinus(16), 16) == 0, "a failed far read gives nothing");
    static const uint8_t known[16] = {0xD8, 8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    const auto address = static_cast<int64_t>(reinterpret_cast<uintptr_t>(known));
    uint8_t* dest = buffer.endMinus(16);
    if (!stream.seek(address) || stream.readAlone(dest, 16) != 16 ||
        std::memcmp(dest, known, 16) != 0) {
        return;
    }
    for (int k = 0; k < 2; ++k) {
        const uint64_t reads = stream.fileReads();
        expect(stream.seek(address) && stream.readFar(dest, 16) == 16 &&
                   std::memcmp(dest, known, 16) == 0,
               "a far read gives the bytes at its position");
        expect(k == 0 || stream.fileReads() == reads, "a far read kept is not read again");
    }
    // A plain read of a header kept, as a walk that starts on one makes,
    // takes it from there too.
    const uint64_t reads = stream.fileReads();
    expect(stream.seek(address) && stream.read(dest, 16) == 16 && std::memcmp(dest, known, 16) == 0,
           "a plain read of a header kept gives its bytes");
    expect(stream.fileReads() == reads, "a plain read of a header kept is not read again");
}

void expectNoSelection(const D88Image& image)
{
    expect(image.currentDisk() == -1 && image.mediaType() == -1 && image.diskName()[0] == '\0',
           "a failed selectDisk leaves no disk selected");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const InputFile input;
    static Buffer buffer;
    input.write(data, size);
    const FuzzParams params = decodeParams(data, size);
    const std::vector<size_t> offsets = diskOffsets(data, size);
    const auto expectedDisks = static_cast<int32_t>(offsets.size());

    checkStream(input.name(), data, size, buffer);
    static bool failingStreamChecked = false;
    if (!failingStreamChecked) {
        checkFailingStream(buffer);
        failingStreamChecked = true;
    }

    D88Image image;
    expectClosed(image, buffer);

    expect(image.open(input.name().c_str()), "open succeeds on a readable file");
    const FileIdentity identity = image.fileIdentity();
    expect(sameFile(identity, identity), "the open image has an identity");
    expect(image.diskCount() == expectedDisks, "open finds the disks that the size fields chain");
    expect(!image.selectDisk(-1), "selectDisk(-1) fails");
    expectNoSelection(image);
    expect(!image.selectDisk(expectedDisks), "selectDisk(diskCount) fails");
    expectNoSelection(image);

    for (int32_t i = 0; i < expectedDisks; ++i) {
        const uint8_t* header = data + offsets[static_cast<size_t>(i)];
        expect(image.selectDisk(i), "selectDisk succeeds for every disk found");
        expect(image.currentDisk() == i, "currentDisk is the disk selected");
        expect(image.mediaType() == header[MEDIA_TYPE_OFFSET], "mediaType is the header's byte");
        const char* name = image.diskName();
        size_t nameLength = 0;
        while (nameLength < static_cast<size_t>(NAME_LENGTH) && header[nameLength] != 0) {
            ++nameLength;
        }
        expect(std::strlen(name) == nameLength && std::memcmp(name, header, nameLength) == 0,
               "diskName is the header's name up to its NUL, at most 16 bytes");
        expect(image.writeProtected() == (header[WRITE_PROTECT_OFFSET] != 0),
               "writeProtected is whether the header's byte is nonzero");
        expect(image.sizeField() == getLE32(header + DISK_SIZE_OFFSET),
               "sizeField is the header's size field");
        bool tableRead = image.trackOffset(-1) == 0 && image.trackOffset(MAX_TRACKS) == 0;
        for (int32_t t = 0; t < MAX_TRACKS; ++t) {
            const uint32_t entry =
                getLE32(header + TRACK_TABLE_OFFSET + 4 * static_cast<size_t>(t));
            tableRead = tableRead && image.trackOffset(t) == toSigned32(entry);
        }
        expect(tableRead, "trackOffset is the track table's entry, 0 outside it");
        // A disk that starts where an earlier one did reads the same bytes
        // (size fields of 0 make 64 of them): only the tool's identification
        // read is repeated there.
        const auto here = offsets.begin() + i;
        driveDisk(image, buffer, params, std::find(offsets.begin(), here, *here) == here);
        checkLookups(image, data, size, offsets[static_cast<size_t>(i)], buffer, params);
    }

    expect(image.readError() == 0 && image.readFailures() == 0, "no read of a readable file fails");
    // A second open of the same file on an open reader finds the same disks.
    expect(image.open(input.name().c_str()), "a second open succeeds");
    expect(image.diskCount() == expectedDisks, "a second open finds the same disks");
    expect(sameFile(image.fileIdentity(), identity), "the same file has the same identity");
    if (expectedDisks > 0) {
        expect(image.selectDisk(expectedDisks - 1), "selectDisk succeeds after a second open");
        driveDisk(image, buffer, params, false);
    }

    // Destroyed while open: the destructor closes the stream. The C library
    // keeps every open stream reachable, so no leak check would see one left
    // open; the count of descriptors does.
    const int descriptors = openDescriptors();
    {
        D88Image other;
        expect(other.open(input.name().c_str()), "a second reader opens the same file");
        expect(other.diskCount() == expectedDisks, "a second reader finds the same disks");
    }
    expect(openDescriptors() == descriptors, "the destructor closes the stream");

    // The file shrinks under the open reader: a counted disk whose header it
    // has lost is refused, even while the stream's buffer still holds it.
    // Windows will not shorten a file that the reader holds mapped (a walk
    // across far records maps it): there the file stays as it was.
    const size_t shrunk = size / 2;
#ifdef _WIN32
    const bool shortened = input.tryWrite(data, shrunk);
#else
    input.write(data, shrunk);
    const bool shortened = true;
#endif
    for (int32_t i = 0; shortened && i < expectedDisks; ++i) {
        const bool whole = offsets[static_cast<size_t>(i)] + DISK_HEADER_SIZE <= shrunk;
        expect(image.selectDisk(i) == whole,
               "selectDisk fails exactly for a header that the file has lost");
        if (whole) {
            expect(image.currentDisk() == i, "currentDisk is the disk selected");
        } else {
            expectNoSelection(image);
        }
        driveDisk(image, buffer, params, false);
    }

    expect(image.open(nullptr), "open(nullptr) closes the reader");
    expect(descriptors < 0 || openDescriptors() == descriptors - 1,
           "open(nullptr) closes the stream");
    expectClosed(image, buffer);
    expect(image.open(nullptr), "open(nullptr) on a closed reader succeeds");
    expectClosed(image, buffer);
    expect(!image.open((input.name() + ".missing").c_str()), "open fails on a missing file");
    expectClosed(image, buffer);
    return 0;
}
