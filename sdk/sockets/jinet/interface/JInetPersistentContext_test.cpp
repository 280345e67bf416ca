#include "sockets/jinet/interface/JInetPersistentContext.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/network/HardwareAddresses.h"
#include "platform/prefs/PrefsLocation.h"
#include "platform/sysinfo/FileSystemRoots.h"
#include "platform/testing/FakeTree.h"
#include "qdrt/registry/QDClearEntry.h"
#include "qdrt/registry/QDEncryptedEntry.h"
#include "qdrt/registry/testing/QDEncryptedEntryTestPeer.h"
#include "sockets/jinet/interface/JInetPersistentRegistryStorage.h"
#include "sockets/jinet/interface/JInetProductConfig.h"

namespace sockets::jinet {
namespace {

constexpr char kAuthInfoPath[] = "Software/Vantor/TestProduct/AuthInfo";

// A machine faked down to its preferences and network interfaces, so that the machine-bound key is
// this test's own.
class JInetPersistentContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree_.makeFolder("sys/class/net");
        QDEncryptedEntryTestPeer::forgetSystemBoundKey();
    }
    void TearDown() override { QDEncryptedEntryTestPeer::forgetSystemBoundKey(); }

    static IJInetProductConfigPtr product(TEntry scope) {
        return std::make_shared<JInetProductConfig>(scope, 1, "Software/Vantor/TestProduct", "", "", false,
                                                    false);
    }

    platform::testing::FakeTree tree_;
    platform::sysinfo::ScopedFileSystemRoots roots_{tree_.path("sys"), tree_.path("proc")};
    platform::network::ScopedPermanentAddressReader noPermanentAddresses_{nullptr};
    platform::prefs::ScopedPrefsFolders folders_{{tree_.path("user"), tree_.path("system"), "host"}};
};

TEST_F(JInetPersistentContextTest, TheAuthInfoEntryIsProtectedByTheMachineKeyUnderTheProductPath) {
    JInetPersistentContext context;
    context.setStorage(std::make_shared<JInetPersistentRegistryStorage>());
    context.setProductConfig(product(1));

    const std::shared_ptr<QDRegEntry> entry = context.openAuthInfoEntry();
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->setString("Data", "proxy credentials").getCode(), 2000u);

    QDString text;
    QDEncryptedEntry machineKey(kAuthInfoPath, "", 1);
    ASSERT_EQ(machineKey.getString("Data", text, "").getCode(), 2000u);
    EXPECT_STREQ(text.c_str(), "proxy credentials");
    QDClearEntry clear(kAuthInfoPath, 1);
    ASSERT_EQ(clear.getString("Data", text, "").getCode(), 2000u);
    EXPECT_STRNE(text.c_str(), "proxy credentials");
    // The product's scope is the entry's.
    QDEncryptedEntry otherScope(kAuthInfoPath, "", 0);
    EXPECT_EQ(otherScope.getString("Data", text, "").getCode(), 2008u);
}

TEST_F(JInetPersistentContextTest, NoEntryWithoutStorageOrProduct) {
    JInetPersistentContext context;
    EXPECT_EQ(context.openAuthInfoEntry(), nullptr);
    context.setProductConfig(product(1));
    EXPECT_EQ(context.openAuthInfoEntry(), nullptr);

    JInetPersistentContext storageOnly;
    storageOnly.setStorage(std::make_shared<JInetPersistentRegistryStorage>());
    EXPECT_EQ(storageOnly.openAuthInfoEntry(), nullptr);
}

}  // namespace
}  // namespace sockets::jinet
