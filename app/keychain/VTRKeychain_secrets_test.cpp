#include "app/keychain/VTRKeychain.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/core/AppLog.h"

#include "app/keychain/testing/KeychainTable.h"
#include "platform/secrets/LibsecretStore.h"
#include "tests/support/SecretServiceProcess.h"

namespace app::keychain {
namespace {

TEST(VTRKeychainSecretsTest, OnTheSecretService) {
    qdtest::SecretServiceProcess keyring;
    ASSERT_TRUE(keyring.start()) << keyring.process().output();
    std::vector<std::string> lines;
    platform::secrets::LibsecretStore store([&](const std::string& line) { lines.push_back(line); });
    testing::runKeychainTable(store);
    EXPECT_TRUE(lines.empty()) << lines.front();
}

// A keyring that stops answering holds up the keychain's end only for kEndWait, however long the store
// would wait (here an hour): the save still queued is given up, and so is every later call.
TEST(VTRKeychainSecretsEndTest, AKeyringThatDoesNotAnswerHoldsUpTheEndOnlyForItsWait) {
    qdtest::SecretServiceProcess keyring;
    ASSERT_TRUE(keyring.start()) << keyring.process().output();
    std::vector<std::string> lines;
    std::mutex linesLock;
    platform::secrets::LibsecretStore store(
        [&](const std::string& line) {
            const std::lock_guard<std::mutex> hold(linesLock);
            lines.push_back(line);
        },
        std::chrono::hours(1));
    auto keychain = std::make_unique<VTRKeychain>(store);
    ASSERT_TRUE(keychain->saveData(platform::secrets::SecureBytes("first"), VTRKeychainKeyCredentials).get());
    // The bus and the keyring daemon stop: a call gets no answer.
    ASSERT_EQ(0, ::kill(-keyring.process().pid(), SIGSTOP));
    (void)keychain->saveData(platform::secrets::SecureBytes("second"), VTRKeychainKeyCredentials);
    {
        core::AppLog::Capture log;
        keychain.reset();
        EXPECT_TRUE(
            log.contains("Keychain: the keyring does not answer; its calls still queued are given up"));
    }
    platform::secrets::SecureBytes after;
    EXPECT_EQ(store.lookup(VTRKeychain::dictionaryForKey(VTRKeychainKeyCredentials), after),
              platform::secrets::SecretStatus::kUnavailable);
    ASSERT_EQ(0, ::kill(-keyring.process().pid(), SIGCONT));
    // The save's removal and add, and the read after.
    const std::lock_guard<std::mutex> hold(linesLock);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("given up as the program ends") != std::string::npos;
                            }),
              3);
}

}  // namespace
}  // namespace app::keychain
