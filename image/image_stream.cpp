#include "image_stream.h"

bool ImageStream::open(const char* path)
{
    close();
    file = openImageFile(path);
    return file != NO_FILE;
}

void ImageStream::close()
{
    closeImageFile(file);
    file = NO_FILE;
    firstError = 0;
    failureCount = 0;
    position = 0;
    bufferStart = 0;
    bufferLength = 0;
}

size_t ImageStream::fill(uint8_t* dest, size_t count)
{
    bufferStart = position;
    bufferLength = readAt(position, buffer, BUFFER_SIZE);
    const size_t got = count < bufferLength ? count : bufferLength;
    std::memcpy(dest, buffer, got);
    position += static_cast<int64_t>(got);
    return got;
}

size_t ImageStream::readAt(int64_t at, uint8_t* dest, size_t count)
{
    if (file == NO_FILE) {
        return 0;
    }
    ++fileReadCount;
    int code = 0;
    const int64_t got = readImageFileAt(file, at, dest, count, &code);
    if (got < 0) {
        ++failureCount;
        if (firstError == 0) {
            firstError = code;
        }
        return 0;
    }
    return static_cast<size_t>(got);
}
