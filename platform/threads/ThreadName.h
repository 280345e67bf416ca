// The system's name of a thread, as ps, top and debuggers show it. Linux keeps at most 15 bytes,
// so longer names are cut, at a UTF-8 character boundary. Callable from any thread.
#pragma once

#include <cstddef>
#include <string>

namespace platform::threads {

// The longest system name in bytes.
constexpr size_t kMaxSystemNameLength = 15;

// The system name for name: its first kMaxSystemNameLength bytes, less any character cut in two.
std::string systemNameOf(const char* name);

// Gives the calling thread the system name for name (null: the empty name). 0, or the system's error.
// The name this function gave the thread last is not given again; names given by other means are not
// seen.
int setCurrentThreadSystemName(const char* name);

// The calling thread's system name.
std::string currentThreadSystemName();

}  // namespace platform::threads
