// Where a platform service sends a line for its owner's diagnostic log: the services lie below any log
// of their own, so the owner hands them one. An empty function drops the lines.
#pragma once

#include <functional>
#include <string>

namespace platform::logline {

// Called with one line of text, without a final line break; may be called on any thread.
using LogLine = std::function<void(const std::string& line)>;

}  // namespace platform::logline
