// Reads the start of a local file that must be a regular file. Files named by outside input (a
// profile list's paths, a planted preference file) may be a FIFO or a device, on which a plain open
// or read blocks the detection thread for good; this opens without blocking and refuses anything
// but a regular file before reading a byte. Stateless; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace sockets::jinet {

// The first maxBytes bytes of the file at path (all of it when it is smaller) into text, and the
// file's size into size. 2008 when the path names no regular file (missing, a folder, a FIFO, a
// device); the errno of opening or reading otherwise; text and size are emptied first.
QDResult readRegularFile(const QDString& path, size_t maxBytes, std::string& text, uint64_t& size);

}  // namespace sockets::jinet
