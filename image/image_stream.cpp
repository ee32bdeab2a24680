#include "image_stream.h"

bool ImageStream::open(const char* path)
{
    close();
    file = openImageFile(path, &fileIdentity);
    return file != NO_FILE;
}

void ImageStream::close()
{
    unmapImageFile(&view);
    viewTried = false;
    closeImageFile(file);
    file = NO_FILE;
    fileIdentity = FileIdentity{};
    firstError = 0;
    failureCount = 0;
    position = 0;
    bufferStart = 0;
    bufferLength = 0;
    forgetKept();
}

size_t ImageStream::readKept(uint8_t* dest)
{
    if (!keptCleared) {
        for (Kept& slot : kept) {
            slot.stamp = keptStamp - 1;
        }
        keptCleared = true;
    }
    Kept& slot = keptSlot();
    if (slot.stamp != keptStamp || slot.at != position) {
        int code = 0;
        const size_t got = readAt(position, slot.bytes, KEPT_BYTES, &code);
        slot.at = position;
        slot.length = static_cast<uint8_t>(got);
        // A read that failed may succeed when asked again: it is not kept.
        slot.stamp = code != 0 ? keptStamp - 1 : keptStamp;
        if (code != 0) {
            noteFailure(code);
        }
    }
    // A whole header, as nearly every one is, is a copy of a known size,
    // which needs no call.
    if (slot.length == KEPT_BYTES) {
        std::memcpy(dest, slot.bytes, KEPT_BYTES);
    } else {
        std::memcpy(dest, slot.bytes, slot.length);
    }
    position += slot.length;
    return slot.length;
}

ImageStream::Kept& ImageStream::keptSlot()
{
    const auto hash = static_cast<uint64_t>(position) * 0x9E3779B97F4A7C15u;
    return kept[hash >> 52 & (KEPT_SLOTS - 1)];
}

bool ImageStream::copyKept(uint8_t* dest)
{
    const Kept& slot = keptSlot();
    if (slot.stamp != keptStamp || slot.at != position || slot.length != KEPT_BYTES) {
        return false;
    }
    std::memcpy(dest, slot.bytes, KEPT_BYTES);
    position += static_cast<int64_t>(KEPT_BYTES);
    return true;
}

size_t ImageStream::fill(uint8_t* dest, size_t count)
{
    bufferStart = position;
    int code = 0;
    bufferLength = readAt(position, buffer, BUFFER_SIZE, &code);
    if (code != 0 && bufferLength < count) {
        // A device may fail a whole read for one bad spot in it: the bytes
        // asked for, read alone, may lie clear of it.
        code = 0;
        bufferLength += readAt(position + static_cast<int64_t>(bufferLength), buffer + bufferLength,
                               count - bufferLength, &code);
    }
    // An error beyond the bytes asked for is not this read's failure.
    if (code != 0 && bufferLength < count) {
        noteFailure(code);
    }
    const size_t got = count < bufferLength ? count : bufferLength;
    std::memcpy(dest, buffer, got);
    position += static_cast<int64_t>(got);
    return got;
}

bool ImageStream::copyMapped(uint8_t* dest, size_t count)
{
    if (position > view.size || static_cast<uint64_t>(view.size - position) < count) {
        return false;
    }
    if (!copyFromView(view, position, dest, count)) {
        unmapImageFile(&view);
        return false;
    }
    position += static_cast<int64_t>(count);
    return true;
}

size_t ImageStream::readAt(int64_t at, uint8_t* dest, size_t count, int* error)
{
    if (file == NO_FILE) {
        return 0;
    }
    size_t done = 0;
    while (done < count) {
        ++fileReadCount;
        int code = 0;
        const int64_t got = readImageFileAt(file, at + static_cast<int64_t>(done), dest + done,
                                            count - done, &code);
        if (got < 0) {
            *error = code;
            break;
        }
        if (got == 0) {
            break;
        }
        // A layer that says it gave more than was asked for wrote no more:
        // counting the rest would make the buffer claim bytes past its end.
        const size_t asked = count - done;
        done += static_cast<uint64_t>(got) < asked ? static_cast<size_t>(got) : asked;
    }
    return done;
}

void ImageStream::noteFailure(int code)
{
    ++failureCount;
    if (firstError == 0) {
        firstError = code;
    }
}
