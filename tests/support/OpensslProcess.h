// The `openssl` command-line program as a test peer (`openssl s_server`, `openssl s_time`, ...): a
// ChildProcess that runs `openssl` and reads the port of an s_server. Its standard input stays open
// while it runs, since s_server ends at the end of its input. Test code only; one owning thread.
//
//     qdtest::OpensslProcess server;
//     ASSERT_TRUE(server.start({"s_server", "-tls1_2", "-accept", "127.0.0.1:0", ...}));
//     std::string accept;
//     ASSERT_TRUE(server.waitForLine("ACCEPT ", accept));  // "ACCEPT 127.0.0.1:<port>"
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace qdtest {

class OpensslProcess : public ChildProcess {
public:
    // Runs `openssl <arguments...>`; false when the program cannot be started (or one runs already).
    bool start(const std::vector<std::string>& arguments) {
        return ChildProcess::start("openssl", arguments);
    }

    // The port of an s_server started with "-accept 127.0.0.1:0": waits for its "ACCEPT" line; 0
    // when none comes.
    uint16_t waitForAcceptPort(std::chrono::milliseconds wait = kDefaultWait);
};

}  // namespace qdtest
