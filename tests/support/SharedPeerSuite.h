// A test suite whose tests share one peer process (a tests/support process with start(), process()
// and a default constructor), started before the first test and stopped after the last. A peer that
// does not start fails the suite's set-up with the program's output. Test code only; one thread.
#pragma once

#include <gtest/gtest.h>

namespace qdtest {

template <typename PeerProcess>
class SharedPeerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new PeerProcess();
        ASSERT_TRUE(server->start()) << server->process().output();
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    static inline PeerProcess* server = nullptr;  // from the suite's set-up to its tear-down
};

}  // namespace qdtest
