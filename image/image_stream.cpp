#include "image_stream.h"

#include <climits>

bool ImageStream::open(const char* path)
{
    close();
    fp = std::fopen(path, "rb");
    if (fp == nullptr) {
        return false;
    }
    // Before any I/O, as setvbuf requires; the fills are the buffer.
    (void)std::setvbuf(fp, nullptr, _IONBF, 0); // if refused, only slower
    // A stream that cannot seek (a pipe) cannot be walked track by track.
    if (std::fseek(fp, 0, SEEK_SET) != 0) {
        close();
        return false;
    }
    filePosition = 0;
    return true;
}

void ImageStream::close()
{
    if (fp != nullptr) {
        std::fclose(fp);
    }
    fp = nullptr;
    filePosition = -1;
    position = 0;
    bufferStart = 0;
    bufferLength = 0;
}

size_t ImageStream::readFromFile(uint8_t* dest, size_t count)
{
    // A read as large as the buffer would gain nothing from passing through it.
    if (count >= BUFFER_SIZE) {
        return readUnbuffered(dest, count);
    }
    bufferStart = position;
    bufferLength = readAt(position, buffer, BUFFER_SIZE);
    const size_t got = count < bufferLength ? count : bufferLength;
    std::memcpy(dest, buffer, got);
    position += static_cast<int64_t>(got);
    return got;
}

size_t ImageStream::readAt(int64_t at, uint8_t* dest, size_t count)
{
    if (fp == nullptr) {
        return 0;
    }
    if (at != filePosition) {
        // fseek takes a long, which may be 32 bits wide (Windows).
        if (at > LONG_MAX || std::fseek(fp, static_cast<long>(at), SEEK_SET) != 0) {
            filePosition = -1;
            return 0;
        }
    }
    ++fileReadCount;
    const size_t got = std::fread(dest, 1, count, fp);
    // After a short read the stream's end-of-file flag is set, and some C
    // libraries then refuse every read until the next seek: force one.
    filePosition = got == count ? at + static_cast<int64_t>(got) : -1;
    return got;
}
