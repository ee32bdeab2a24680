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
