#include "open_descriptors.h"

#include <windows.h>

namespace d88test {

int openDescriptors()
{
    // Wine answers 0; no process runs without a handle, so 0 is no count.
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) == 0 || count == 0) {
        return -1;
    }
    return static_cast<int>(count);
}

} // namespace d88test
