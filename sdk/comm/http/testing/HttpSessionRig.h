// Test helper: the scheduler registry for a test's sessions, whose schedulers run on one fake clock,
// and the ways to reach a session's scheduler thread: read its name, let it catch up with the clock
// (runOnScheduler of JDriverTesting.h runs code there). Made in a test's set-up and destroyed in its
// tear-down, which releases the registry. For test programs only.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <memory>
#include <string>

#include "comm/http/HttpSession.h"
#include "comm/http/testing/HttpSessionTestPeer.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/JSchedulerInterface.h"
#include "sockets/jscheduler/testing/JDriverTesting.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JSchedulerInterfaceTestPeer.h"

namespace comm::http {

class HttpSessionRig {
public:
    HttpSessionRig() {
        sockets::jscheduler::JSchedulerInterface::initialize();
        EXPECT_TRUE(sockets::jscheduler::JSchedulerInterfaceTestPeer::useClock(clock));
    }
    ~HttpSessionRig() { sockets::jscheduler::JSchedulerInterface::shutdown(); }
    HttpSessionRig(const HttpSessionRig&) = delete;
    HttpSessionRig& operator=(const HttpSessionRig&) = delete;

    // The server address set of one host name and port, as an address parse makes it.
    static io::ffo::CFFOAddressSet serversOf(const char* name, int32_t port) {
        io::ffo::CFFOAddressSet servers;
        servers.add(QDString(), QDString(name), QDString());
        servers.ports.push_back(port);
        return servers;
    }

    // The system name of the session's scheduler thread; empty when it has none.
    static std::string schedulerThreadName(HttpSession& session) {
        std::string name;
        static_cast<void>(sockets::jscheduler::runOnScheduler(
            HttpSessionTestPeer::schedulerId(session), [&](sockets::jscheduler::IScheduler*) {
                char buffer[16] = {};
                pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
                name = buffer;
            }));
        return name;
    }

    // Moves the clock by ms and waits until the session's scheduler has run what became due.
    ::testing::AssertionResult advance(HttpSession& session, uint64_t ms) {
        clock->advance(ms);
        if (!sockets::jscheduler::JSchedulerInterfaceTestPeer::runDueTimers(
                HttpSessionTestPeer::schedulerId(session))) {
            return ::testing::AssertionFailure() << "the scheduler did not catch up";
        }
        return ::testing::AssertionSuccess();
    }

    const std::shared_ptr<sockets::jscheduler::JFakeSchedulerClock> clock =
        std::make_shared<sockets::jscheduler::JFakeSchedulerClock>();
};

}  // namespace comm::http
