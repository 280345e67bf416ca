// Reading a small regular file whole, with a size limit: what a program reads from folders other users or
// programs fill (a configuration, a bundle's description). Opening never blocks on a FIFO or a device, and a
// file that is no regular file is refused. Stateless; safe on any thread.
#pragma once

#include <cstddef>
#include <string>

namespace platform::fd {

// Whether a link at the file's own name is followed.
enum class LinkAtName { kFollow, kRefuse };

// The whole content of the regular file at path into out. 0, or an errno: EFBIG for a file beyond
// maxSize bytes, EINVAL for one that is no regular file, ELOOP for a link at its name under kRefuse, else
// the errno of the failed call. out is untouched on failure.
int readRegularFile(const std::string& path, size_t maxSize, LinkAtName links, std::string& out);

}  // namespace platform::fd
