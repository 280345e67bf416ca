/*
 * Finds the port an s_server announces: the digits after the last colon of its "ACCEPT " line, or
 * 0.
 */
#include "tests/support/OpensslProcess.h"

#include <cstdlib>

namespace qdtest {

uint16_t OpensslProcess::waitForAcceptPort(std::chrono::milliseconds wait) {
    std::string line;
    if (!waitForLine("ACCEPT ", line, wait)) {
        return 0;
    }
    // The last colon is searched for, so an IPv6 address such as "[::1]:4433" still yields 4433.
    const size_t colon = line.rfind(':');
    const long port = colon != std::string::npos ? std::strtol(line.c_str() + colon + 1, nullptr, 10) : 0;
    return port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : 0;
}

}  // namespace qdtest
