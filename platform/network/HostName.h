// The machine's name as the network knows it (gethostname). Stateless; safe on any thread.
#pragma once

#include <string>

namespace platform::network {

// The host name into out (empty when none is set). 0, or the errno of gethostname (out then untouched).
int readHostName(std::string& out);

}  // namespace platform::network
