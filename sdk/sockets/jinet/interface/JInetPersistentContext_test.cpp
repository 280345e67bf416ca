/*
 * Checks the context against the layout in two ways. One uses a storage that only records what it
 * is asked to open, so every path, kind and scope shows up as text. The other uses the registry
 * storage over temporary settings, where an entry written through the context is read back
 * directly at its expected path. Further cases cover the path getters and the empty answers
 * without storage or product configuration. The fixture's settings_ member holds the temporary
 * settings for the lifetime of each test.
 */
#include "sockets/jinet/interface/JInetPersistentContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/registry/QDClearEntry.h"
#include "qdrt/registry/QDEncryptedEntry.h"
#include "sockets/jinet/interface/JInetPersistentRegistryStorage.h"
#include "sockets/jinet/interface/JInetProductConfig.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"

namespace sockets::jinet {
namespace {

using testing::JTempSettings;

// The AuthInfo path the test expects for the temporary product made by product().
constexpr char kAuthInfoPath[] = "Software/Vantor/TestProduct/AuthInfo";

// A machine faked down to its preferences and network interfaces, so that the machine-bound key is
// this test's own.
class JInetPersistentContextTest : public ::testing::Test {
protected:
    // A product configuration from the temporary settings, with the given storage scope.
    static IJInetProductConfigPtr product(TEntry scope) { return JTempSettings::product(scope); }

    JTempSettings settings_;
};

TEST_F(JInetPersistentContextTest, TheAuthInfoEntryIsProtectedByTheMachineKeyUnderTheProductPath) {
    JInetPersistentContext context;
    context.setStorage(std::make_shared<JInetPersistentRegistryStorage>());
    context.setProductConfig(product(1));

    const std::shared_ptr<QDRegEntry> entry = context.openAuthInfoEntry();
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->setString("Data", "proxy credentials").getCode(), 2000u);

    QDString text;
    // Reading with the same empty key text and scope 1 gives the text back, so the context opened
    // the entry with scope 1 and that key text.
    QDEncryptedEntry machineKey(kAuthInfoPath, "", 1);
    ASSERT_EQ(machineKey.getString("Data", text, "").getCode(), 2000u);
    EXPECT_STREQ(text.c_str(), "proxy credentials");
    QDClearEntry clear(kAuthInfoPath, 1);
    ASSERT_EQ(clear.getString("Data", text, "").getCode(), 2000u);
    // The same value read as a clear entry is not the written text, so it was stored protected
    // rather than plain.
    EXPECT_STRNE(text.c_str(), "proxy credentials");
    // The product's scope is the entry's.
    QDEncryptedEntry otherScope(kAuthInfoPath, "", 0);
    // Under scope 0 the read answers 2008 rather than the 2000 the reads above need.
    EXPECT_EQ(otherScope.getString("Data", text, "").getCode(), 2008u);
}

// A storage that records what it is asked to open, as "<clear|protected> <path> <key text> <scope>",
// and opens nothing.
class RecordingStorage : public IJInetPersistentStorage {
public:
    uint32_t getServiceId() const override { return 406; }
    std::shared_ptr<QDRegEntry> openProtectedEntry(const QDString& path, const QDString& keyText,
                                                   TEntry scope) override {
        opened.push_back("protected " + std::string(path.c_str()) + " '" + keyText.c_str() + "' " +
                         std::to_string(scope));
        // Answering empty lets each case check only the recorded request; the context hands the
        // empty entry on to the caller.
        return nullptr;
    }
    std::shared_ptr<QDClearEntry> openClearEntry(const QDString& path, TEntry scope) override {
        opened.push_back("clear " + std::string(path.c_str()) + " " + std::to_string(scope));
        return nullptr;
    }

    std::vector<std::string> opened;
};

TEST_F(JInetPersistentContextTest, EachOperationOpensItsKeyOfTheLayout) {
    const struct {
        const char* operation;
        std::function<void(const JInetPersistentContext&)> open;
        const char* opened;
    } cases[] = {
        {"root", [](const JInetPersistentContext& c) { c.openRootEntry(); }, "clear Software/Vantor/P 2"},
        {"auth info", [](const JInetPersistentContext& c) { c.openAuthInfoEntry(); },
         "protected Software/Vantor/P/AuthInfo '' 2"},
        {"connection info", [](const JInetPersistentContext& c) { c.openConnectionInfoEntry(); },
         "clear Software/Vantor/P/ConnectionInfo 2"},
        {"old connection info", [](const JInetPersistentContext& c) { c.openOldConnectionInfoEntry(); },
         "clear Software/Vantor/P_old/ConnectionInfo 2"},
        {"manual", [](const JInetPersistentContext& c) { c.openManualEntry(); },
         "clear Software/Vantor/P/ConnectionInfo/Manual 2"},
        {"manual item", [](const JInetPersistentContext& c) { c.openManualItemEntry("0007"); },
         "clear Software/Vantor/P/ConnectionInfo/Manual/0007 2"},
        {"last good", [](const JInetPersistentContext& c) { c.openLastGoodEntry(); },
         "clear Software/Vantor/P/ConnectionInfo/LastGood 2"},
        {"last good of protocol 3", [](const JInetPersistentContext& c) { c.openLastGoodProtoEntry(3); },
         "clear Software/Vantor/P/ConnectionInfo/LastGood/Proto3 2"},
        {"old last good", [](const JInetPersistentContext& c) { c.openOldLastGoodEntry(); },
         "clear Software/Vantor/P_old/ConnectionInfo/LastGood 2"},
        {"link monitor", [](const JInetPersistentContext& c) { c.openLinkMonitorEntry(); },
         "clear Software/Vantor/P/LinkMonitor 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        // A new storage and context per case, so each recorded list holds exactly that case's one
        // request.
        const auto storage = std::make_shared<RecordingStorage>();
        JInetPersistentContext context;
        context.setStorage(storage);
        // The product's storage scope is 2 and its secondary scope 1; every expected line ends in
        // 2, so only the storage scope reaches the storage.
        context.setProductConfig(std::make_shared<JInetProductConfig>(
            2, 1, "Software/Vantor/P", "Software/Vantor/P_old", "", false, false));

        c.open(context);

        // Matching a list of exactly one request also proves that no operation opens any other
        // entry on the way.
        EXPECT_EQ(storage->opened, std::vector<std::string>{c.opened});
    }
}

TEST_F(JInetPersistentContextTest, ThePathsAreThoseOfTheLayout) {
    JInetPersistentContext context;
    // Without a product configuration every path is empty.
    EXPECT_STREQ(context.getConnectionInfoPath().c_str(), "");
    context.setProductConfig(std::make_shared<JInetProductConfig>(1, 1, "Software/Vantor/P",
                                                                  "Software/Vantor/P_old", "", false, false));
    EXPECT_STREQ(context.getAuthInfoPath().c_str(), "Software/Vantor/P/AuthInfo");
    EXPECT_STREQ(context.getConnectionInfoPath().c_str(), "Software/Vantor/P/ConnectionInfo");
    EXPECT_STREQ(context.getOldConnectionInfoPath().c_str(), "Software/Vantor/P_old/ConnectionInfo");
    EXPECT_STREQ(context.getLinkMonitorPath().c_str(), "Software/Vantor/P/LinkMonitor");
}

// Written through the context, read back where the layout puts it.
TEST_F(JInetPersistentContextTest, TheRegistryStorageOpensClearEntriesAtThosePaths) {
    JInetPersistentContext context;
    context.setStorage(std::make_shared<JInetPersistentRegistryStorage>());
    context.setProductConfig(product(1));
    // Proto3 is created under the real registry storage; the write here and the read at the
    // literal path below must meet.
    const std::shared_ptr<QDClearEntry> entry = context.openLastGoodProtoEntry(3);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->setUInt32("Proto", 3).getCode(), 2000u);

    uint32_t protocol = 0;
    QDClearEntry atPath("Software/Vantor/TestProduct/ConnectionInfo/LastGood/Proto3", 1);
    ASSERT_EQ(atPath.getUInt32("Proto", &protocol, 0).getCode(), 2000u);
    EXPECT_EQ(protocol, 3u);
    // The new key also shows as a sub-key of the LastGood entry, one level up.
    EXPECT_EQ(context.openLastGoodEntry()->subKeyExists("Proto3").getCode(), QDStatus::eYes);
}

TEST_F(JInetPersistentContextTest, NoEntryWithoutStorageOrProduct) {
    JInetPersistentContext context;
    EXPECT_EQ(context.openAuthInfoEntry(), nullptr);
    context.setProductConfig(product(1));
    // A product alone is not enough, for the protected entry or, below, for a clear one.
    EXPECT_EQ(context.openAuthInfoEntry(), nullptr);

    EXPECT_EQ(context.openConnectionInfoEntry(), nullptr);

    JInetPersistentContext storageOnly;
    storageOnly.setStorage(std::make_shared<JInetPersistentRegistryStorage>());
    EXPECT_EQ(storageOnly.openAuthInfoEntry(), nullptr);
    // Storage alone gives no entry either, since pathOf and openClear both need the product.
    EXPECT_EQ(storageOnly.openRootEntry(), nullptr);
}

}  // namespace
}  // namespace sockets::jinet
