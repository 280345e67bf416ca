// System facts looked up by the names the library asks for, each read from the Linux source that has
// its meaning:
//   "kern.osversion"            text   the kernel's build text (KernelIdentity.h)
//   "machdep.cpu.brand_string"  text   the first "model name" of /proc/cpuinfo
//   "hw.cpufrequency_max"       8      the highest maximum frequency of the online processors, in hertz
//                                      (sysfs cpufreq)
//   "hw.physicalcpu"            4      the online processor cores (sysfs topology: distinct sets of
//                                      hardware threads that share a core)
//   "hw.logicalcpu"             4      the online processors (sysfs online list)
//   "hw.memsize"                8      the memory size in bytes (MemTotal of /proc/meminfo)
// The sysfs and procfs roots are those of FileSystemRoots.h. Stateless; safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::sysinfo {

// The text variable name into out. 0; ENOENT for an unknown name or a missing source; EINVAL for a
// numeric variable; otherwise the errno of the failed read. out is untouched on failure.
int readSystemText(const char* name, std::string& out);

// The numeric variable name into out, read as a number of width bytes (4 or 8). 0; ENOENT for an unknown
// name or a missing source; EINVAL for a text variable or another width; ENOMEM when the variable is wider
// than width; EIO for a source that holds no number; otherwise the errno of the failed read. out is
// untouched on failure.
int readSystemNumber(const char* name, size_t width, uint64_t& out);

}  // namespace platform::sysinfo
