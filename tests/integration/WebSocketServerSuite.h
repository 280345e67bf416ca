// A test suite whose tests share one python3-websockets server, started before the first test and
// stopped after the last.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/WebSocketServerProcess.h"

namespace qdtest {

class WebSocketServerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new WebSocketServerProcess();
        ASSERT_TRUE(server->start()) << server->process().output();
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    static inline WebSocketServerProcess* server = nullptr;
};

}  // namespace qdtest
