// The entry points used from several threads at once: users coming and going around the container,
// lookups and parameter reads while the connection-spec monitor is installed late and the
// parameters change, as the bring-up does while connections already run.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sockets/jinet/interface/JConnSpecMonitorHost.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetInterface.h"
#include "sockets/jinet/interface/testing/JRecordingConnSpecMonitor.h"

namespace sockets::jinet {
namespace {

namespace api = JInetInterface;

// Number of threads that loop over the entry points; failures gets one more slot, for the thread
// that installs the monitor and sets parameters.
constexpr int kReaders = 4;
// Rounds per looping thread, and also the count of values the writer sets, so the last frequency
// written is 4 + kInterfaceRounds, 2004.
constexpr int kInterfaceRounds = 2000;

TEST(JInetInterfaceConcurrency, LookupsRunWhileTheMonitorIsInstalledAndParametersChange) {
    // This user stays for the whole test, so the user count never drops to 0 inside the loops and
    // instance 0 is never released under them.
    api::initialize();
    api::createInstance(0, std::make_shared<JInetConfig>());
    api::createInstance(0, std::make_shared<JConnSpecMonitorHost>());
    // Taken once and later used by the writer without going through the entry points; valid
    // because instance 0 lives until the final shutdown.
    IJInetParam* const params = api::getParams(0);
    ASSERT_NE(params, nullptr);
    const auto monitor = std::make_shared<testing::JRecordingConnSpecMonitor>();

    // Every thread spins on this flag, so all of them start at once and their calls overlap as
    // much as possible.
    std::atomic<bool> go{false};
    // Each slot is written only by its own thread and read only after join, so no lock is needed.
    std::vector<std::string> failures(kReaders + 1);
    std::vector<std::thread> threads;
    for (int index = 0; index < kReaders; ++index) {
        threads.emplace_back([&, index] {
            while (!go.load()) {
            }
            // The loop stops at the first failure, so the slot keeps the first message seen.
            for (int round = 0; round < kInterfaceRounds && failures[index].empty(); ++round) {
                api::initialize();
                const IJInetServicePtr seen = api::getService(0, 302);
                // Dereferenced without a check: the test's own user keeps the configuration
                // present.
                const int64_t frequency = api::getParams(0)->getParameter(IJInetParam::eWpadFreq);
                // Before the writer's install the lookup may be empty; once present it must be
                // this exact monitor object.
                if (seen != nullptr && seen != monitor) {
                    failures[index] = "another monitor";
                } else if (api::getService(0, 401) == nullptr || api::getInstance(0) == nullptr) {
                    failures[index] = "the instance lost its configuration";
                } else if (frequency < 5) {
                    failures[index] = "frequency " + std::to_string(frequency);
                }
                api::shutdown();
            }
        });
    }
    threads.emplace_back([&] {
        while (!go.load()) {
        }
        // Runs concurrently with the lookups; 2000 is the answer for the first install of a
        // monitor.
        if (api::installService(0, monitor).getCode() != 2000) {
            failures[kReaders] = "monitor not installed";
        }
        for (int32_t value = 5; value < 5 + kInterfaceRounds; ++value) {
            // eUseHttp10 follows the parity of value: "On" for even, "Off" for odd.
            if (params->setParameter(IJInetParam::eWpadFreq, value)._isQDResultError() ||
                params->setParameter(IJInetParam::eUseHttp10, value % 2 == 0 ? "On" : "Off")
                    ._isQDResultError()) {
                failures[kReaders] = "parameter refused";
            }
        }
    });
    // Releases every spinning thread at once.
    go.store(true);
    for (std::thread& thread : threads) {
        thread.join();
    }

    for (size_t index = 0; index < failures.size(); ++index) {
        EXPECT_EQ(failures[index], "") << "thread " << index;
    }
    EXPECT_EQ(api::getService(0, 302), monitor);
    // A second monitor is refused with 2009, and the first one stays.
    EXPECT_EQ(api::installService(0, std::make_shared<testing::JRecordingConnSpecMonitor>()).getCode(),
              2009u);
    EXPECT_EQ(params->getParameter(IJInetParam::eWpadFreq), 4 + kInterfaceRounds);
    // The last value, 2004, is even, so the last setting was "On", which reads back as 1.
    EXPECT_EQ(params->getParameter(IJInetParam::eUseHttp10), (4 + kInterfaceRounds) % 2 == 0 ? 1 : 0);
    // The last user leaves here, so the container goes with instance 0.
    api::shutdown();
    EXPECT_EQ(api::getInstance(0), nullptr);
}

// The container is made and released over and over while other threads, which never initialise,
// keep asking for instances: each either finds the container or finds none.
TEST(JInetInterfaceConcurrency, TheContainerComesAndGoesUnderTheEntryPoints) {
    std::atomic<bool> go{false};
    std::atomic<bool> usersDone{false};
    std::vector<std::string> failures(kReaders);
    std::vector<std::thread> threads;
    for (int index = 0; index < kReaders; ++index) {
        threads.emplace_back([&, index] {
            while (!go.load()) {
            }
            // Each looping thread uses its own id, 0 to 3, so destroying its instance never
            // touches another thread's instance.
            for (int round = 0; round < kInterfaceRounds && failures[index].empty(); ++round) {
                api::initialize();
                api::createInstance(index, std::make_shared<JInetConfig>());
                // Its own initialize keeps the container alive until its shutdown, so the instance
                // just created must still be found.
                if (api::getService(index, 401) == nullptr) {
                    failures[index] = "own instance missing";
                }
                api::destroyInstance(index);
                api::shutdown();
            }
        });
    }
    // These threads never initialise, so each call they make meets either a live container or
    // none.
    std::vector<std::thread> bystanders;
    for (int index = 0; index < 2; ++index) {
        bystanders.emplace_back([&] {
            while (!go.load()) {
            }
            while (!usersDone.load()) {
                // Left as it is when there is no container; never an id of the users'.
                int32_t id = kReaders;
                api::createInstanceWithNewId(id);
                (void)api::getService(0, 401);
                (void)api::getParams(1);
                api::destroyInstance(id);
            }
        });
    }
    go.store(true);
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Set only after every looping thread has joined, so the bystanders run through the whole
    // churn.
    usersDone.store(true);
    for (std::thread& thread : bystanders) {
        thread.join();
    }

    for (int index = 0; index < kReaders; ++index) {
        EXPECT_EQ(failures[index], "") << "thread " << index;
    }
    EXPECT_EQ(api::getInstance(0), nullptr);
}

}  // namespace
}  // namespace sockets::jinet
