// The image file with faults: the POSIX calls of the real side, and before
// each read the faults in force decide what the read may give.
#include "fault_image_file.h"
#include "file_identity_posix.h"
#include "image_file.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace d88test {

namespace {

struct FaultState {
    std::vector<ReadFault> faults;
    std::vector<ReadCall> calls;
    bool fromEnvironment = false;
};

FaultState& state()
{
    static FaultState s;
    return s;
}

ReadFault::Mode modeNamed(const std::string& name)
{
    if (name == "whole") {
        return ReadFault::WholeRead;
    }
    if (name == "over") {
        return ReadFault::OverCount;
    }
    return name == "short" ? ReadFault::ShortCount : ReadFault::BadSpot;
}

// A program started with D88CUT_READ_FAULTS takes them before its first read.
void takeEnvironment()
{
    FaultState& s = state();
    if (s.fromEnvironment) {
        return;
    }
    s.fromEnvironment = true;
    const char* setting = std::getenv("D88CUT_READ_FAULTS");
    if (setting == nullptr) {
        return;
    }
    std::string list(setting);
    std::replace(list.begin(), list.end(), ';', '\n');
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string mode;
        ReadFault fault;
        if (fields >> mode >> fault.from >> fault.to >> fault.error >> fault.times) {
            fault.mode = modeNamed(mode);
            s.faults.push_back(fault);
        }
    }
}

// How many of count bytes at offset the faults let through: -1 when the read
// fails, with the fault's code in *error.
int64_t allowed(int64_t offset, size_t count, int* error, int64_t* claimed)
{
    const int64_t end = offset + static_cast<int64_t>(count);
    auto allow = static_cast<int64_t>(count);
    for (ReadFault& fault : state().faults) {
        if (fault.times == 0 || end <= fault.from || offset >= fault.to) {
            continue;
        }
        if (fault.mode == ReadFault::OverCount) {
            if (fault.times > 0) {
                --fault.times;
            }
            *claimed += fault.to - fault.from;
            continue;
        }
        const bool startsInside = offset >= fault.from;
        if (fault.mode == ReadFault::ShortCount && startsInside) {
            continue;
        }
        if (fault.times > 0) {
            --fault.times;
        }
        if (fault.mode == ReadFault::WholeRead ||
            (fault.mode == ReadFault::BadSpot && startsInside)) {
            *error = fault.error;
            return -1;
        }
        allow = std::min(allow, fault.from - offset);
    }
    return allow;
}

} // namespace

void setReadFaults(const std::vector<ReadFault>& faults)
{
    takeEnvironment();
    state().faults = faults;
    state().calls.clear();
}

const std::vector<ReadCall>& readCalls()
{
    return state().calls;
}

std::string faultsText(const std::vector<ReadFault>& faults)
{
    static const char* const modes[] = {"bad", "whole", "short", "over"};
    std::string text;
    for (const ReadFault& fault : faults) {
        text += std::string(modes[fault.mode]) + " " + std::to_string(fault.from) + " " +
                std::to_string(fault.to) + " " + std::to_string(fault.error) + " " +
                std::to_string(fault.times) + ";";
    }
    return text;
}

} // namespace d88test

// The system's side, as platform/image_file_posix.cpp has it, less its
// refusal of devices and FIFOs, which these tests do not need.
NativeFile openImageFile(const char* path, FileIdentity* identity)
{
    d88test::takeEnvironment();
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return NO_FILE;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return NO_FILE;
    }
    *identity = identityOf(info);
    return fd;
}

void closeImageFile(NativeFile file)
{
    if (file != NO_FILE) {
        ::close(static_cast<int>(file));
    }
}

int64_t readImageFileAt(NativeFile file, int64_t offset, uint8_t* dest, size_t count, int* error)
{
    int64_t claimed = 0;
    int64_t result = d88test::allowed(offset, count, error, &claimed);
    if (result > 0) {
        result = ::pread(static_cast<int>(file), dest, static_cast<size_t>(result),
                         static_cast<off_t>(offset));
        if (result < 0) {
            *error = errno;
        } else if (result > 0) {
            result += claimed;
        }
    }
    d88test::state().calls.push_back({offset, count, result});
    return result;
}

FileIdentity identifyFile(NativeFile file, int* error)
{
    struct stat info {};
    if (::fstat(static_cast<int>(file), &info) != 0) {
        *error = errno;
        return FileIdentity{};
    }
    return identityOf(info);
}

// Nothing is mapped: every byte comes through the reads the faults act on.
FileView mapImageFile(NativeFile /*file*/)
{
    return FileView{};
}

void unmapImageFile(FileView* view)
{
    *view = FileView{};
}

void fitImageFileView(NativeFile /*file*/, FileView* view)
{
    *view = FileView{};
}

bool copyFromView(const FileView& /*view*/, int64_t /*offset*/, uint8_t* /*dest*/, size_t /*count*/)
{
    return false;
}
