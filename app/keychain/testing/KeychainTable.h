// The keychain's behaviour as one sequence of cases, run against every secret store the keychain can
// sit on, so that the memory store of the tests cannot drift from the Secret Service. Header-only: for
// test programs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/keychain/VTRKeychain.h"

namespace app::keychain::testing {

inline void runKeychainTable(platform::secrets::SecretStore& store) {
    using platform::secrets::SecureBytes;
    VTRKeychain keychain(store);
    const SecureBytes first(std::string("first\0\xFF", 7));
    const SecureBytes second("second state");

    SCOPED_TRACE("never saved");
    EXPECT_TRUE(keychain.loadData(VTRKeychainKeyCredentials).empty());
    EXPECT_FALSE(keychain.isAuthDataAvailable());

    SCOPED_TRACE("saved twice");
    EXPECT_TRUE(keychain.saveData(first, VTRKeychainKeyCredentials).get());
    EXPECT_EQ(keychain.loadData(VTRKeychainKeyCredentials), first);
    EXPECT_TRUE(keychain.saveData(second, VTRKeychainKeyCredentials).get());
    EXPECT_EQ(keychain.loadData(VTRKeychainKeyCredentials), second);
    EXPECT_TRUE(keychain.isAuthDataAvailable());
    EXPECT_TRUE(keychain.saveData(first, "Other").get());
    EXPECT_EQ(keychain.loadData(VTRKeychainKeyCredentials), second);

    SCOPED_TRACE("deleted twice");
    EXPECT_TRUE(keychain.deleteKey(VTRKeychainKeyCredentials).get());
    // One item only: nothing of the first save is left behind.
    EXPECT_TRUE(keychain.loadData(VTRKeychainKeyCredentials).empty());
    EXPECT_FALSE(keychain.isAuthDataAvailable());
    EXPECT_FALSE(keychain.deleteKey(VTRKeychainKeyCredentials).get());
    EXPECT_EQ(keychain.loadData("Other"), first);

    SCOPED_TRACE("zero bytes");
    EXPECT_TRUE(keychain.saveData(SecureBytes(), VTRKeychainKeyCredentials).get());
    EXPECT_TRUE(keychain.loadData(VTRKeychainKeyCredentials).empty());
    EXPECT_FALSE(keychain.isAuthDataAvailable());
}

}  // namespace app::keychain::testing
