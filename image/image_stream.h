// The reader's view of its image file: absolute and forward seeks, and reads
// of a byte count, served from one fixed buffer inside the object, or, once a
// walk has read headers far apart, from a map of the file.
//
// A seek only moves a position. A read copies from the buffer and refills it
// (one positioned read of the file) only when the bytes asked for are not all
// in it. A fill starts at the position asked for, not at an aligned block, so
// a walk that goes back to the start of a track finds the track still there.
#ifndef D88CUT_IMAGE_IMAGE_STREAM_H
#define D88CUT_IMAGE_IMAGE_STREAM_H

#include "image_file.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The buffer is left uninitialised: a byte is read only after a fill wrote it,
// and a zeroed array would put 64 KiB of zeros into the program file. So are
// the headers kept, until a walk first needs them.
// NOLINTBEGIN(cppcoreguidelines-pro-type-member-init)
class ImageStream {
public:
    // Room for 15 tracks of 16 sectors of 256 bytes: PROG's run, and the run
    // of all twelve music files, each come whole from one fill. Every read
    // is smaller: a sector's data size is at most 65,535 bytes.
    static constexpr size_t BUFFER_SIZE = size_t{64} * 1024;

    // cppcheck-suppress uninitMemberVar ; the buffer and the headers kept, see above
    ImageStream() = default;
    ~ImageStream() { close(); }
    ImageStream(const ImageStream&) = delete;
    ImageStream& operator=(const ImageStream&) = delete;

    // Opens path for reading. False when the file cannot be opened or cannot
    // be read at any position (a directory, a pipe); the stream then stays
    // closed.
    bool open(const char* path);
    void close();
    bool isOpen() const { return file != NO_FILE; }
    // Learnt once, at open: asked again later, it could fail on its own.
    FileIdentity identity() const { return fileIdentity; }

    // The errno-style code of the first read since open that failed with an
    // error rather than at the end of the file; 0 when none did.
    int error() const { return firstError; }
    // Reads of the stream that an error left short since open.
    uint64_t failures() const { return failureCount; }

    // Forgets what the buffer holds, so the next read goes to the file, and
    // fits the map to the file's size now.
    void drop()
    {
        bufferLength = 0;
        forgetKept();
        if (view.bytes != nullptr) {
            fitImageFileView(file, &view);
        }
    }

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

    // Reads up to count bytes (less than BUFFER_SIZE) at the position and
    // moves past them; returns how many came, fewer only at the end of the
    // file or on an error. Once the file is mapped (readFar), a miss copies
    // from the map where it holds the bytes.
    size_t read(uint8_t* dest, size_t count)
    {
        if (holds(count)) {
            std::memcpy(dest, buffer + (position - bufferStart), count);
            position += static_cast<int64_t>(count);
            return count;
        }
        if (view.bytes != nullptr && copyMapped(dest, count)) {
            return count;
        }
        // A walk that starts on a far header kept needs no fill for it: on a
        // chain of far-apart records, the fill would be thrown away at once.
        if (count == KEPT_BYTES && keptCleared && copyKept(dest)) {
            return count;
        }
        return fill(dest, count);
    }

    // The same, but a miss reads just these bytes and leaves the buffer as
    // it is: for reads that lie far apart, each of which a fill would only
    // make dearer.
    size_t readAlone(uint8_t* dest, size_t count)
    {
        if (holds(count)) {
            return read(dest, count);
        }
        if (view.bytes != nullptr && copyMapped(dest, count)) {
            return count;
        }
        int code = 0;
        const size_t got = readAt(position, dest, count, &code);
        if (code != 0) {
            noteFailure(code);
        }
        position += static_cast<int64_t>(got);
        return got;
    }

    // The same for a header of a walk whose records lie far apart, where a
    // read a header would cost a call each: the file is mapped at the first
    // such read (where the system maps it), and from then on every miss is
    // served from the map. A page that the file no longer gives is read from
    // the file instead, and the map is given up. Where there is no map (the
    // page's worker has none), the headers read are kept: the walks of a
    // crafted image go along one chain of them again and again.
    size_t readFar(uint8_t* dest, size_t count)
    {
        if (!viewTried && file != NO_FILE) {
            view = mapImageFile(file);
            viewTried = true;
        }
        if (view.bytes == nullptr && count == KEPT_BYTES && !holds(count)) {
            return readKept(dest);
        }
        return readAlone(dest, count);
    }

    // Positioned reads of the file so far, each one system call.
    uint64_t fileReads() const { return fileReadCount; }

private:
    bool holds(size_t count) const
    {
        const int64_t offset = position - bufferStart;
        return offset >= 0 && static_cast<uint64_t>(offset) + count <= bufferLength;
    }
    size_t fill(uint8_t* dest, size_t count);
    // Copies count bytes at the position from the map and moves past them;
    // false, with nothing moved, where the map does not hold them all.
    bool copyMapped(uint8_t* dest, size_t count);
    // Reads count bytes at at, asking again after a short count; fewer only
    // at the end of the file or where an error stopped it, whose code is
    // then stored in *error.
    size_t readAt(int64_t at, uint8_t* dest, size_t count, int* error);
    void noteFailure(int code);
    // A far read of a header (KEPT_BYTES) served from the headers kept, or
    // read alone and kept.
    size_t readKept(uint8_t* dest);
    // Until dropped, what was kept stands in for the file, as the buffer does.
    // A count of 64 bits does not come round again.
    void forgetKept() { ++keptStamp; }

    // Far reads kept where the file is not mapped: a header each, found by
    // its position. Valid only when stamped with the stamp of now.
    static constexpr size_t KEPT_BYTES = 16;
    static constexpr size_t KEPT_SLOTS = 4096;
    struct Kept {
        int64_t at;
        uint64_t stamp;
        uint8_t length;
        uint8_t bytes[KEPT_BYTES];
    };
    // The slot that a header at the position is kept in, if it is kept.
    Kept& keptSlot();
    // Copies a whole header kept at the position and moves past it; false,
    // with nothing moved, where none is kept.
    bool copyKept(uint8_t* dest);

    NativeFile file = NO_FILE;
    FileIdentity fileIdentity;
    int firstError = 0;
    int64_t position = 0;
    int64_t bufferStart = 0;
    size_t bufferLength = 0;
    uint64_t fileReadCount = 0;
    uint64_t failureCount = 0;
    FileView view;
    bool viewTried = false;
    uint64_t keptStamp = 1;
    bool keptCleared = false; // the slots are stamped as none of now
    uint8_t buffer[BUFFER_SIZE];
    Kept kept[KEPT_SLOTS];
};
// NOLINTEND(cppcoreguidelines-pro-type-member-init)

#endif
