#include "app/keychain/VTRKeychain.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace app::keychain
