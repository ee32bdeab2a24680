// The reader's view of its image file: absolute and forward seeks, and reads
// of a byte count, served from one fixed buffer inside the object.
//
// A seek only moves a position. A read copies from the buffer and refills it
// (one positioned read of the file) only when the bytes asked for are not all
// in it. A fill starts at the position asked for, not at an aligned block, so
// a walk that goes back to the start of a track finds the track still there.
// The C stream underneath is unbuffered: its own buffer would only add copies
// and, on some C libraries, a system call for every seek.
#ifndef D88CUT_IMAGE_IMAGE_STREAM_H
#define D88CUT_IMAGE_IMAGE_STREAM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// The buffer is left uninitialised: a byte is read only after a fill wrote it,
// and a zeroed array would put 64 KiB of zeros into the program file.
// NOLINTBEGIN(cppcoreguidelines-pro-type-member-init)
class ImageStream {
public:
    // Room for 15 tracks of 16 sectors of 256 bytes: PROG's run, and the run
    // of all twelve music files, each come whole from one fill.
    static constexpr size_t BUFFER_SIZE = size_t{64} * 1024;

    // cppcheck-suppress uninitMemberVar ; the buffer, see above
    ImageStream() = default;
    ~ImageStream() { close(); }
    ImageStream(const ImageStream&) = delete;
    ImageStream& operator=(const ImageStream&) = delete;

    // Opens path for reading in binary mode. False when the file cannot be
    // opened or cannot seek (a pipe); the stream then stays closed.
    bool open(const char* path);
    void close();
    bool isOpen() const { return fp != nullptr; }
    // True once a read has failed with an error rather than at the end of
    // the file, as every read of a directory does.
    bool failed() const { return fp != nullptr && std::ferror(fp) != 0; }

    // Forgets what the buffer holds, so the next read goes to the file.
    void drop() { bufferLength = 0; }

    // False for a position before the start of the file.
    bool seek(int64_t pos)
    {
        if (pos < 0) {
            return false;
        }
        position = pos;
        return true;
    }
    void skip(int32_t count) { position += count; }

    // Reads up to count bytes at the position and moves past them; returns
    // how many came, fewer only at the end of the file or on an error.
    size_t read(uint8_t* dest, size_t count)
    {
        const int64_t offset = position - bufferStart;
        if (offset >= 0 && static_cast<uint64_t>(offset) + count <= bufferLength) {
            std::memcpy(dest, buffer + offset, count);
            position += static_cast<int64_t>(count);
            return count;
        }
        return readFromFile(dest, count);
    }

    // The same, straight from the file, leaving the buffer as it is: for
    // reads that lie far apart, each of which a fill would only make dearer.
    size_t readUnbuffered(uint8_t* dest, size_t count)
    {
        const size_t got = readAt(position, dest, count);
        position += static_cast<int64_t>(got);
        return got;
    }

    // Positioned reads of the file so far: how often the buffer was filled
    // or bypassed.
    uint64_t fileReads() const { return fileReadCount; }

private:
    size_t readFromFile(uint8_t* dest, size_t count);
    size_t readAt(int64_t at, uint8_t* dest, size_t count);

    std::FILE* fp = nullptr;
    // Where the C stream stands, or -1 when unknown: a read that continues
    // where the last one ended needs no seek.
    int64_t filePosition = -1;
    int64_t position = 0;
    int64_t bufferStart = 0;
    size_t bufferLength = 0;
    uint64_t fileReadCount = 0;
    uint8_t buffer[BUFFER_SIZE];
};
// NOLINTEND(cppcoreguidelines-pro-type-member-init)

#endif
