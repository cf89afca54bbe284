#pragma once

#include <cstddef>
#include <fstream>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace nimbrel::testing {

// The memory this process holds, for tests that check it does not grow and is given back. With
// AddressSanitizer (the test build), the bytes its allocator has handed out: its quarantine keeps
// freed memory resident for a while, so the resident set would not show what was given back.
// Without it, the resident set.
inline std::size_t processMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
#endif
}

}
