// One plain HTTP/1.1 exchange with a test peer's control port on 127.0.0.1, over a socket of its own:
// never through the library under test. Test code only; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace qdtest {

// Sends method and path with "Connection: close" and the body as JSON, and reads the answer to its end.
// True when the answer is a 200; its body then goes to reply when given.
bool loopbackControl(uint16_t port, const std::string& method, const std::string& path,
                     const std::string& body, std::string* reply = nullptr);

}  // namespace qdtest
