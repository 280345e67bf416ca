/*
 * Checks the keychain three ways: the attributes its item is filed under, the shared table of
 * cases on the in-memory store, and a libsecret store whose session bus address points at a socket
 * nothing listens on. There every call must fail, every log line must start with the fixed prefix
 * and never hold the secret, and no file under the temporary home may hold the secret's bytes.
 */
#include "app/keychain/VTRKeychain.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/keychain/testing/KeychainTable.h"
#include "platform/secrets/LibsecretStore.h"
#include "platform/secrets/MemorySecretStore.h"
#include "tests/support/TemporaryFiles.h"

namespace app::keychain {
namespace {

using platform::secrets::SecureBytes;

TEST(VTRKeychainTest, AnItemIsFoundByServiceAndKey) {
    const platform::secrets::SecretAttributes expected{"com.harlow.PalvoSchedulerForMac", "AuthData",
                                                       "AuthData"};
    EXPECT_EQ(VTRKeychain::dictionaryForKey(VTRKeychainKeyCredentials), expected);
}

TEST(VTRKeychainTest, OnTheMemoryStore) {
    platform::secrets::MemorySecretStore store;
    testing::runKeychainTable(store);
}

// Whether any file below folder holds bytes.
bool anyFileHolds(const std::string& folder, const std::string& bytes) {
    // Errors go into ignored instead of throwing, and a folder that cannot be opened gives the end
    // iterator at once, so the answer is then false.
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_regular_file(ignored)) {
            std::ifstream file(it->path(), std::ios::binary);
            // The whole file is read as binary, so the secret is found even among zero bytes or
            // across lines.
            const std::string content((std::istreambuf_iterator<char>(file)),
                                      std::istreambuf_iterator<char>());
            if (content.find(bytes) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

// No D-Bus use may come before this one in the process: the bus address is read once.
TEST(VTRKeychainTest, WithoutASecretServiceEverythingFailsAndNothingIsWritten) {
    std::string home;
    ASSERT_TRUE(qdtest::makeTemporaryFolder("qd-nobus", home));
    // The socket path lies inside the new folder, where nothing listens, so each Secret Service
    // call fails to connect; HOME is moved there too, so any file written for the user lands where
    // anyFileHolds searches.
    const std::string bus = "unix:path=" + home + "/no-bus";
    ASSERT_EQ(::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1), 0);
    ASSERT_EQ(::setenv("HOME", home.c_str(), 1), 0);
    std::vector<std::string> lines;
    platform::secrets::LibsecretStore store([&](const std::string& line) { lines.push_back(line); });
    VTRKeychain keychain(store);
    const std::string secret = "refresh-token-bytes";

    EXPECT_FALSE(keychain.saveData(SecureBytes(secret), VTRKeychainKeyCredentials).get());
    EXPECT_TRUE(keychain.loadData(VTRKeychainKeyCredentials).empty());
    EXPECT_FALSE(keychain.deleteKey(VTRKeychainKeyCredentials).get());
    EXPECT_FALSE(keychain.isAuthDataAvailable());

    EXPECT_FALSE(anyFileHolds(home, secret));
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        // rfind from position 0 tests a prefix: it returns 0 only when the line begins with that
        // text.
        EXPECT_EQ(line.rfind("Keychain: the Secret Service could not ", 0), 0u) << line;
        EXPECT_EQ(line.find(secret), std::string::npos);
    }
    qdtest::removeTemporaryFolder(home);
}

}  // namespace
}  // namespace app::keychain
