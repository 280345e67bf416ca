// The full path of the running executable, from the procfs link "self/exe" (under the procfs root of
// FileSystemRoots.h). Stateless; safe on any thread.
#pragma once

#include <cstddef>

namespace platform::process {

// The path with its terminator into buffer of size bytes. 0; ENAMETOOLONG when the path and its terminator
// do not fit (buffer then holds the empty text); otherwise the errno of readlink (buffer then holds the
// empty text). A null buffer or a size of 0 gives EINVAL. When the program's file was removed or replaced
// while it runs (a package upgrade), the path is given without the kernel's " (deleted)" mark, unless a
// file of the marked name exists.
int readExecutablePath(char* buffer, size_t size);

}  // namespace platform::process
