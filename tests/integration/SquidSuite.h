// Test helper: the base of a test suite that talks to one squid (see SquidProcess) started before
// its first test and stopped after its last, since squid takes a moment to come up. Each test
// fails at once when squid did not start, with its output. For the integration tests only.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/SquidProcess.h"

namespace qdtest {

class SquidSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        proxy_ = std::make_unique<SquidProcess>();
        started_ = proxy_->start("user", "secret");
    }
    static void TearDownTestSuite() { proxy_.reset(); }

    void SetUp() override { ASSERT_TRUE(started_) << proxy_->process().output(); }

    static inline std::unique_ptr<SquidProcess> proxy_;  // admits "user" with "secret"
    static inline bool started_ = false;
};

}  // namespace qdtest
