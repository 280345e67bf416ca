// Arbitrary bytes as the answer of a proxy script (the helper's output): every proxy read from it is
// of a known kind with that kind's delta, has a host without separators or "@" and a port from 1 to
// 65535.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "sockets/jinet/sniff/JPacResult.h"

using fuzz::check;
using sockets::jinet::JPacResult;
using sockets::jinet::JPacResultEntry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    for (const JPacResultEntry& entry : JPacResult::parse(answer)) {
        const std::string host = entry.proxy.host.c_str();
        check(!host.empty(), "a proxy without host");
        check(host.find_first_of("; \t\r\n") == std::string::npos, "a host holds a separator");
        check(host.find('@') == std::string::npos, "a host holds user information");
        check(entry.proxy.port != 0, "a proxy without port");
        check((entry.proxy.kind == 1 && entry.delta == 0) || (entry.proxy.kind == 2 && entry.delta == -5),
              "a kind with another delta");
    }
    return 0;
}
