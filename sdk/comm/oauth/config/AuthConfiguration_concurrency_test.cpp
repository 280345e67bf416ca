/*
 * Races the process-wide AuthConfiguration across threads through HttpAuthProvider. The first test
 * runs setters on the main thread while readers fetch the instance and its fields, then checks the
 * last values written. The second test races repeated initialize/terminate pairs on two threads
 * against a setter thread and a reader thread. It then checks that at least one start won, that no
 * configuration is left, and that a new start gets fresh defaults.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "comm/oauth/HttpAuthProvider.h"
#include "comm/oauth/config/AuthConfiguration.h"
#include "comm/oauth/state/NullPersistCryptoAgent.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http::auth {
namespace {

// Enough rounds per thread to make overlaps between threads likely; the readers share the same
// count as the setters.
constexpr int kRounds = 2000;
constexpr int kReaders = 3;

class AuthConfigurationConcurrency : public ::testing::Test {
protected:
    // Clears any configuration left by an earlier test, so that initialize does not get eBadState.
    void SetUp() override { HttpAuthProvider::terminate(); }
    void TearDown() override { HttpAuthProvider::terminate(); }
};

// Readers on other threads always find a complete agent while the setters replace it.
TEST_F(AuthConfigurationConcurrency, SettersRaceReadersOfTheInstance) {
    ASSERT_EQ(HttpAuthProvider::initialize().getCode(), QDError::eNoError);
    // Kept so that the final check can compare pointer identity with the agent installed last.
    const IPersistCryptoAgentPtr last = std::make_shared<NullPersistCryptoAgent>();
    std::atomic<int> emptyAgents{0};
    std::vector<std::thread> readers;
    for (int reader = 0; reader < kReaders; ++reader) {
        readers.emplace_back([&emptyAgents] {
            for (int round = 0; round < kRounds; ++round) {
                // No null check: the instance lives from initialize until TearDown, for the whole
                // time the readers run.
                const IAuthConfigSetupPtr config = AuthConfiguration::getInstance();
                static_cast<void>(config->getPersistAccessToken());
                if (config->getPersistCryptoAgent() == nullptr) {
                    ++emptyAgents;
                }
            }
        });
    }
    for (int round = 0; round < kRounds; ++round) {
        HttpAuthProvider::setPersistAccessToken(round % 2 == 0);
        HttpAuthProvider::setPersistCryptoAgent(round % 3 == 0 ? nullptr
                                                               : std::make_shared<NullPersistCryptoAgent>());
    }
    // Written after the loop so that the final state does not depend on the parity of kRounds.
    HttpAuthProvider::setPersistAccessToken(false);
    HttpAuthProvider::setPersistCryptoAgent(last);
    for (std::thread& reader : readers) {
        reader.join();
    }

    EXPECT_EQ(emptyAgents.load(), 0);
    const IAuthConfigSetupPtr config = AuthConfiguration::getInstance();
    EXPECT_FALSE(config->getPersistAccessToken());
    EXPECT_EQ(config->getPersistCryptoAgent(), last);
}

// Starts and ends race the setters and readers: each start either installs the one configuration
// or is refused, and a reader holds whatever it got until it lets it go.
TEST_F(AuthConfigurationConcurrency, StartsAndEndsRaceSettersAndReaders) {
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    // Two starters call initialize at once; the compare-exchange lets only one install a
    // configuration, and the other gets eBadState.
    for (int starter = 0; starter < 2; ++starter) {
        threads.emplace_back([&started] {
            for (int round = 0; round < kRounds; ++round) {
                const QDResult result = HttpAuthProvider::initialize();
                if (result.getCode() == QDError::eNoError) {
                    ++started;
                } else {
                    EXPECT_EQ(result.getCode(), QDError::eBadState);
                }
                // Called even after a refused start, so one starter may end the other's
                // configuration mid-round; the test allows this.
                HttpAuthProvider::terminate();
            }
        });
    }
    threads.emplace_back([] {
        for (int round = 0; round < kRounds; ++round) {
            HttpAuthProvider::setPersistAccessToken(round % 2 == 0);
            HttpAuthProvider::setPersistCryptoAgent(nullptr);
        }
    });
    threads.emplace_back([] {
        for (int round = 0; round < kRounds; ++round) {
            const IAuthConfigSetupPtr config = AuthConfiguration::getInstance();
            // Checked here because a starter may have just ended the configuration.
            if (config != nullptr) {
                static_cast<void>(config->getPersistAccessToken());
                static_cast<void>(config->getPersistCryptoAgent());
            }
        }
    });
    for (std::thread& thread : threads) {
        thread.join();
    }

    // Shows the compare-exchange is not refused every time under contention.
    EXPECT_GT(started.load(), 0);
    // Each starter's last action is terminate, so after the joins nothing may remain installed.
    EXPECT_EQ(AuthConfiguration::getInstance(), nullptr);
    ASSERT_EQ(HttpAuthProvider::initialize().getCode(), QDError::eNoError);
    // A new instance starts with the flag true whatever the setter thread wrote last, which shows
    // the old configuration was not reused.
    EXPECT_TRUE(AuthConfiguration::getInstance()->getPersistAccessToken());
}

}  // namespace
}  // namespace comm::http::auth
