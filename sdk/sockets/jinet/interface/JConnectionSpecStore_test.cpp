/*
 * These tests check, on a single thread, how the store persists entries and caches specs. They
 * cover the last-good round trip and how edited entries are checked, manual items with their
 * placeholders and refusals, the legacy migration, the cache's copies, and the writing behind of
 * last-good entries. Settings are checked both through the persistent context and through the
 * settings file read directly, which shows only what the writer thread has written. Each test gets
 * temporary settings of its own and an already configured store.
 */
#include "sockets/jinet/interface/JConnectionSpecStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/prefs/PrefStore.h"
#include "platform/prefs/PrefsLocation.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"

namespace sockets::jinet {
namespace {

// A store over settings of this test's own.
class JConnectionSpecStoreTest : public ::testing::Test {
protected:
    // Every fixture test starts with a configured store; the last test uses a store that was never
    // configured.
    void SetUp() override { store_->setConfig(config_.get()); }

    const JInetPersistentContext& context() const { return config_->getPersistentContext(); }
    // This opens the same entries the store writes, so tests can read, edit or delete raw values
    // under it.
    std::shared_ptr<QDClearEntry> lastGood(uint32_t protocol) const {
        return context().openLastGoodProtoEntry(protocol);
    }
    std::shared_ptr<QDClearEntry> manualItem(const char* name) const {
        return context().openManualItemEntry(name);
    }
    // An absent value yields the default 0xDEAD, so a test compares with 0xDEAD to check that a
    // value was deleted.
    static uint32_t number(QDRegEntry& entry, const char* name) {
        uint32_t value = 0xDEAD;
        (void)entry.getUInt32(name, &value, 0xDEAD);
        return value;
    }
    // An absent string yields "<absent>", which is how deleted proxy text shows up.
    static std::string text(QDRegEntry& entry, const char* name) {
        QDString value;
        (void)entry.getString(name, value, "<absent>");
        return value.c_str();
    }
    // The test product's settings file as it is, without the values this process has queued for it.
    static platform::prefs::PrefStore file() {
        return platform::prefs::PrefStore("com.harlow.TestProduct", platform::prefs::UserScope::kCurrentUser,
                                          platform::prefs::HostScope::kCurrentHost);
    }
    static platform::prefs::PrefTable onDisk() {
        platform::prefs::PrefTable values;
        // A non-zero read result fails the test but still returns the possibly empty table.
        EXPECT_EQ(file().read(values), 0);
        return values;
    }

    testing::JTempSettings settings_;
    std::shared_ptr<JInetConfig> config_ = testing::JTempSettings::config();
    JConnectionSpecStorePtr store_ = std::make_shared<JConnectionSpecStore>();
};

// A connection spec of protocol 3 on port 443 of the type given, through proxy host:port when it has one.
JConnectionSpecPtr specOf(uint32_t type, const char* host, uint16_t port, uint32_t source) {
    auto spec = std::make_shared<JConnectionSpec>();
    spec->type = type;
    spec->protocol = eProtocolHttps;
    spec->port = 443;
    spec->resolveByName = true;
    spec->source = source;
    // Proxy cases read these two flag words back as one detection mask, 0x1000 | 0x4 = 0x1004.
    spec->detectionFlags = JDetectionFlags(0x1000, 0x4);
    if (host != nullptr) {
        spec->proxy =
            JProxyDescriptor(type == eConnectionSocksProxy ? eProxySocks : eProxyHttp, host, 0, {}, port);
    }
    return spec;
}

TEST_F(JConnectionSpecStoreTest, AStoredSpecReadsBackAsLastGood) {
    const struct {
        const char* name;
        JConnectionSpecPtr spec;
        uint32_t kind;
        const char* proxy;
        uint32_t mask;
    } cases[] = {
        {"direct", specOf(eConnectionDirect, nullptr, 0, eSourceCda), 0, "", 0},
        {"HTTP proxy", specOf(eConnectionHttpProxy, "proxy.example.com", 8080, eSourceCda), 1,
         "proxy.example.com", 0x1004},
        {"SOCKS", specOf(eConnectionSocksProxy, "10.0.0.9", 1080, eSourceActive), 2, "10.0.0.9", 0x1004},
    };
    // Every case writes into the same Proto3 entry, so each read shows what the latest store left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store_->storeSpec(c.spec);
        JPersistSpec read;
        ASSERT_TRUE(store_->readLastGoodSpec(eProtocolHttps, read));
        EXPECT_EQ(read.protocol, 3u);
        EXPECT_EQ(read.type, c.spec->type);
        EXPECT_EQ(read.port, 443u);
        // specOf sets resolveByName, which reads back as address flags 1.
        EXPECT_EQ(read.addressFlags, 1u);
        EXPECT_EQ(read.proxy.kind, c.kind);
        EXPECT_STREQ(read.proxy.host.c_str(), c.proxy);
        EXPECT_EQ(read.proxy.port, c.spec->proxy.port);
        // A direct spec reads back mask 0 because "ProxySource" is written only for method 2 (HTTP
        // proxy) or 4 (SOCKS). The proxy cases read 0x1004.
        EXPECT_EQ(read.detectionMask, c.mask);
        EXPECT_EQ(read.source, c.spec->source);
        // A store of protocol 3 creates no entry for protocol 1.
        EXPECT_FALSE(store_->readLastGoodSpec(eProtocolJedi, read));
    }
}

TEST_F(JConnectionSpecStoreTest, ADirectSpecAfterAProxyOneDropsTheProxyAndALastGoodOneKeepsItsDetector) {
    store_->storeSpec(specOf(eConnectionHttpProxy, "proxy.example.com", 8080, eSourceCda));
    EXPECT_EQ(text(*lastGood(3), "Proxy"), "proxy.example.com:8080");
    EXPECT_EQ(number(*lastGood(3), "ProxySource"), 0x1004u);

    // This store's source is last-good, so the "OriginalDetector" written by the first store
    // stays. That value is 4, the value of eSourceCda, as the end-of-store test shows.
    store_->storeSpec(specOf(eConnectionDirect, nullptr, 0, eSourceLastGood));

    // Turning the entry direct deletes both proxy values, so the helpers return their defaults.
    EXPECT_EQ(text(*lastGood(3), "Proxy"), "<absent>");
    EXPECT_EQ(number(*lastGood(3), "ProxySource"), 0xDEADu);
    EXPECT_EQ(number(*lastGood(3), "Method"), 1u);
    EXPECT_EQ(number(*lastGood(3), "OriginalDetector"), 4u);
}

// A host of 253 bytes: cut to 64 characters its text would end in another host and port.
TEST_F(JConnectionSpecStoreTest, ALongProxyHostReadsBackWhole) {
    // The host is 249 + 4 = 253 bytes. The manual half below checks that the same host also
    // survives a manual item's "Proxy" text.
    const std::string host = std::string(249, 'p') + ".com";
    store_->storeSpec(specOf(eConnectionHttpProxy, host.c_str(), 8080, eSourceCda));
    JPersistSpec read;
    ASSERT_TRUE(store_->readLastGoodSpec(eProtocolHttps, read));
    EXPECT_EQ(read.proxy.host.c_str(), host);
    EXPECT_EQ(read.proxy.port, 8080u);

    ConnectionSpec manual;
    manual.type = eConnectionHttpProxy;
    manual.protocol = eProtocolHttps;
    manual.port = 443;
    manual.proxyKind = eProxyHttp;
    manual.proxyHost = host.c_str();
    manual.proxyPort = 8080;
    // A result of 2000 means success throughout these tests.
    ASSERT_EQ(store_->writeManualSpec(manual).getCode(), 2000u);
    ASSERT_TRUE(store_->readManualSpec(eProtocolHttps, read));
    EXPECT_EQ(read.proxy.host.c_str(), host);
    EXPECT_EQ(read.proxy.port, 8080u);
}

// Each case starts from a good HTTP-proxy entry of protocol 1 and changes it.
TEST_F(JConnectionSpecStoreTest, ABadLastGoodEntryIsNotRead) {
    using Change = std::function<void(QDRegEntry&)>;
    // Each edit asserts that its raw write worked, so a case fails at the edit and not at the
    // read.
    const auto set = [](const char* name, uint32_t value) -> Change {
        return [=](QDRegEntry& entry) { ASSERT_EQ(entry.setUInt32(name, value).getCode(), 2000u); };
    };
    const auto setText = [](const char* name, const char* value) -> Change {
        return [=](QDRegEntry& entry) { ASSERT_EQ(entry.setString(name, value).getCode(), 2000u); };
    };
    const auto remove = [](const char* name) -> Change {
        return [=](QDRegEntry& entry) { ASSERT_EQ(entry.deleteValue(name).getCode(), 2000u); };
    };
    const struct {
        const char* name;
        std::vector<Change> changes;
        bool readable;
    } cases[] = {
        {"as written", {}, true},
        {"Proto not the key", {set("Proto", 3)}, false},
        {"Proto missing", {remove("Proto")}, false},
        {"Method 0", {set("Method", 0)}, false},
        {"Method 32", {set("Method", 32)}, true},
        {"Method 33", {set("Method", 33)}, false},
        {"TargetPort 0", {set("TargetPort", 0)}, false},
        {"TargetPort 65535", {set("TargetPort", 65535)}, true},
        {"TargetPort 65536", {set("TargetPort", 65536)}, false},
        {"method 2 without Proxy", {remove("Proxy")}, false},
        {"method 4 without Proxy", {set("Method", 4), remove("Proxy")}, false},
        {"method 1 without Proxy", {set("Method", 1), remove("Proxy")}, true},
        {"Proxy without a port", {setText("Proxy", "proxy.example.com")}, false},
        {"Proxy with port 0", {setText("Proxy", "proxy.example.com:0")}, false},
        {"Proxy without a host", {setText("Proxy", ":8080")}, false},
        {"Proxy with empty brackets for a host", {setText("Proxy", " [ ]:8080")}, false},
        {"Proxy with user information before its host",
         {setText("Proxy", "user:pw@proxy.example.com:8080")},
         false},
        {"Proxy with an \"@\" behind its port", {setText("Proxy", "proxy.example.com:8080@other")}, false},
        {"SOCKS Proxy with user information", {set("Method", 4), setText("Proxy", "u@sox:1080")}, false},
    };
    // Each case first stores a good entry again, so the edits of earlier cases do not pile up.
    // Together the cases show that Method 1 to 32 and TargetPort 1 to 65535 are accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto spec = specOf(eConnectionHttpProxy, "proxy.example.com", 8080, eSourceCda);
        // Jedi is protocol 1, so the entry being edited is Proto1, which lastGood(1) opens.
        spec->protocol = eProtocolJedi;
        store_->storeSpec(spec);
        const auto entry = lastGood(1);
        for (const Change& change : c.changes) {
            change(*entry);
        }
        JPersistSpec read;
        EXPECT_EQ(store_->readLastGoodSpec(eProtocolJedi, read), c.readable);
    }
}

// Collects what the manual scan hands over.
class Collected : public IPersistSpecProcessor {
public:
    void processSpec(const JPersistSpec& spec) override { specs.push_back(spec); }
    std::vector<JPersistSpec> specs;
};

TEST_F(JConnectionSpecStoreTest, AManualSpecOfProtocol3LeavesPlaceholdersBelowIt) {
    ConnectionSpec spec;
    spec.type = eConnectionSocksProxy;
    spec.protocol = eProtocolHttps;
    spec.port = 443;
    spec.addressFlags = 2;
    spec.proxyKind = eProxySocks;
    spec.proxyIpv4 = 0x0900000A;  // 10.0.0.9
    spec.proxyPort = 1080;
    spec.detectionFlags = JDetectionFlags(0x100, 0);
    // Protocol 3 lands in item 0003, and items 0000 to 0002 are created as placeholders.
    ASSERT_EQ(store_->writeManualSpec(spec).getCode(), 2000u);

    // A successful manual write also sets "Enabled" to 1 on the Manual entry.
    EXPECT_EQ(number(*context().openManualEntry(), "Enabled"), 1u);
    for (const char* name : {"0000", "0001", "0002"}) {
        SCOPED_TRACE(name);
        // 0xFFFFFFFF is the placeholder protocol, which matches no real protocol when the items
        // are scanned.
        EXPECT_EQ(number(*manualItem(name), "Proto"), 0xFFFFFFFFu);
    }
    EXPECT_EQ(text(*manualItem("0003"), "Host"), "0.0.0.0:443");
    EXPECT_EQ(text(*manualItem("0003"), "Proxy"), "10.0.0.9:1080");
    Collected collected;
    // Protocols 0 to 2 find nothing, because only placeholders sit in their items.
    for (uint32_t protocol = 0; protocol < 3; ++protocol) {
        JPersistSpec read;
        EXPECT_FALSE(store_->readManualSpec(protocol, read));
        EXPECT_FALSE(store_->enumManualSpecs(protocol, collected));
    }
    JPersistSpec read;
    ASSERT_TRUE(store_->readManualSpec(eProtocolHttps, read));
    EXPECT_EQ(read.type, 4u);
    EXPECT_EQ(read.port, 443u);
    EXPECT_EQ(read.addressFlags, 2u);
    EXPECT_EQ(read.proxy, JProxyHostPort(eProxySocks, "10.0.0.9", 1080));
    EXPECT_EQ(read.detectionMask, 0x100u);
    // Source 1 marks a spec read from a manual item; the manual-scan test sees the same for every
    // match.
    EXPECT_EQ(read.source, 1u);
}

TEST_F(JConnectionSpecStoreTest, AManualSpecOfAnUnknownProtocolIsRefusedAndWritesNothing) {
    // Both protocols are above 3, so the write is refused with 2005 before the Manual key is
    // created.
    for (const uint32_t protocol : {7u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(protocol);
        ConnectionSpec spec;
        spec.type = eConnectionDirect;
        spec.protocol = protocol;
        spec.port = 443;
        EXPECT_EQ(store_->writeManualSpec(spec).getCode(), 2005u);
        EXPECT_EQ(context().openConnectionInfoEntry()->subKeyExists("Manual").getCode(), QDStatus::eNo);
    }
}

// A proxy host with user information would be written for every reader to pass over: the write is
// refused with its cause, nothing is written, and the password reaches no log line.
TEST_F(JConnectionSpecStoreTest, AManualSpecWithUserInformationInItsProxyIsRefusedAndWritesNothing) {
    const struct {
        const char* name;
        uint32_t type;
        uint32_t kind;
        const char* host;
    } cases[] = {
        {"user and password before an address", eConnectionHttpProxy, eProxyHttp, "u:secret@127.0.0.1"},
        {"an empty user", eConnectionHttpProxy, eProxyHttp, "@proxy.example"},
        {"a user before a SOCKS proxy", eConnectionSocksProxy, eProxySocks, "secret@sox.example"},
        {"inside the brackets of an IPv6 literal", eConnectionHttpProxy, eProxyHttp, "[secret@fe80::1]"},
        {"behind the host", eConnectionHttpProxy, eProxyHttp, "proxy.example@secret"},
        {"a direct spec naming such a proxy host", eConnectionDirect, eProxyNone, "u:secret@127.0.0.1"},
    };
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionSpec spec;
        spec.type = c.type;
        spec.protocol = eProtocolHttps;
        spec.port = 443;
        spec.proxyKind = c.kind;
        spec.proxyHost = c.host;
        // The IPv4 is given too, so the refusal can only come from the host text.
        spec.proxyIpv4 = 0x0100007F;  // 127.0.0.1
        spec.proxyPort = 3128;

        const QDResult result = store_->writeManualSpec(spec);

        // The last case is a direct spec, and it is refused as well: the host is checked whatever
        // the connection type.
        EXPECT_EQ(result.getCode(), 2017u);
        const std::string text = result.getText();
        EXPECT_EQ(text.rfind("Proxy address with user information (\"@\") is not supported", 0), 0u) << text;
        // The refusal's text names the cause without echoing the host, so the password part never
        // appears in it.
        EXPECT_EQ(text.find("secret"), std::string::npos) << text;
        EXPECT_EQ(context().openConnectionInfoEntry()->subKeyExists("Manual").getCode(), QDStatus::eNo);
    }
    // The log lines are checked across all cases, since any of them could have logged the host.
    for (const std::string& line : log.messages()) {
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
}

// Items written by hand: the scan hands the matches of the protocol in index order, as Manual. An
// item whose Host holds user information ("u@") is none.
TEST_F(JConnectionSpecStoreTest, TheManualScanHandsMatchesInIndexOrder) {
    const struct {
        const char* item;
        uint32_t protocol;
        uint32_t method;
        const char* host;
        uint32_t detector;
    } items[] = {
        {"0000", 1, 1, "0.0.0.0:80", 0},   {"0001", 3, 1, "0.0.0.0:443", 2}, {"0002", 1, 33, "0.0.0.0:81", 1},
        {"0003", 1, 1, "u@0.0.0.0:85", 1}, {"0005", 1, 32, "0.0.0.0:82", 9}, {"0007", 1, 1, "", 1},
        {"0019", 1, 8, "0.0.0.0:83", 3},   {"0020", 1, 1, "0.0.0.0:84", 1},
    };
    // Traced for protocol 1: 0000 gives port 80. 0002 is dropped for method 33, 0003 for user
    // information and 0007 for an empty host. 0005 gives 82 (method 32) and 0019 gives 83. 0020
    // lies past item 0019 and is not read. The missing items 0004 and 0006 do not stop the scan.
    for (const auto& i : items) {
        const auto entry = manualItem(i.item);
        ASSERT_EQ(entry->setUInt32("Proto", i.protocol).getCode(), 2000u);
        ASSERT_EQ(entry->setUInt32("Method", i.method).getCode(), 2000u);
        ASSERT_EQ(entry->setString("Host", i.host).getCode(), 2000u);
        ASSERT_EQ(entry->setUInt32("OriginalDetector", i.detector).getCode(), 2000u);
    }
    Collected collected;
    ASSERT_TRUE(store_->enumManualSpecs(eProtocolJedi, collected));
    std::vector<uint32_t> ports;
    for (const JPersistSpec& spec : collected.specs) {
        ports.push_back(spec.port);
        EXPECT_EQ(spec.source, 1u);
    }
    EXPECT_EQ(ports, (std::vector<uint32_t>{80, 82, 83}));
    JPersistSpec first;
    ASSERT_TRUE(store_->readManualSpec(eProtocolJedi, first));
    // readManualSpec returns the first match in index order, item 0000.
    EXPECT_EQ(first.port, 80u);
}

// Legacy items copy into the per-protocol entries that are missing, once the store is configured.
TEST_F(JConnectionSpecStoreTest, TheMigrationFillsOnlyMissingEntries) {
    const auto legacy = [this](const char* item, uint32_t protocol, const char* host, uint32_t detector) {
        // Legacy items live directly under LastGood as 0000 and 0001, beside the per-protocol
        // entries.
        const std::unique_ptr<QDClearEntry> entry(context().openLastGoodEntry()->openSubKey(item));
        ASSERT_EQ(entry->setUInt32("Proto", protocol).getCode(), 2000u);
        ASSERT_EQ(entry->setUInt32("Method", 2).getCode(), 2000u);
        ASSERT_EQ(entry->setString("Host", host).getCode(), 2000u);
        ASSERT_EQ(entry->setString("Proxy", "legacy.example.com:3128").getCode(), 2000u);
        ASSERT_EQ(entry->setUInt32("ProxySource", 0x40).getCode(), 2000u);
        ASSERT_EQ(entry->setUInt32("OriginalDetector", detector).getCode(), 2000u);
    };
    legacy("0000", 1, "0.0.0.0:5061", 4);
    legacy("0001", 3, "0.0.0.0:8443", 4);
    // Proto3 now exists, so the legacy item 0001 (protocol 3, port 8443) must not replace it. The
    // fixture store migrated in SetUp, before these items existed.
    store_->storeSpec(specOf(eConnectionDirect, nullptr, 0, eSourceCda));

    const auto migrating = std::make_shared<JConnectionSpecStore>();
    // Configuring a second store over the same settings is what runs the migration on these items.
    migrating->setConfig(config_.get());

    JPersistSpec read;
    ASSERT_TRUE(migrating->readLastGoodSpec(eProtocolJedi, read));
    EXPECT_EQ(read.type, 2u);
    EXPECT_EQ(read.port, 5061u);
    EXPECT_EQ(read.proxy, JProxyHostPort(eProxyHttp, "legacy.example.com", 3128));
    EXPECT_EQ(read.detectionMask, 0x40u);
    // The source comes from the legacy "OriginalDetector", which is 4 here.
    EXPECT_EQ(read.source, 4u);
    ASSERT_TRUE(migrating->readLastGoodSpec(eProtocolHttps, read));
    // This is still the direct 443 entry stored earlier: type 1, not the legacy proxy on 8443.
    EXPECT_EQ(read.type, 1u);
    EXPECT_EQ(read.port, 443u);
    // The migration copies the legacy item and leaves it in place.
    const std::unique_ptr<QDClearEntry> first(context().openLastGoodEntry()->openSubKey("0000"));
    EXPECT_EQ(text(*first, "Host"), "0.0.0.0:5061");
}

TEST_F(JConnectionSpecStoreTest, TheCacheAnswersCopiesOfTheNewestSpec) {
    // These start as values no successful call returns, so each check below depends on the call
    // having written it.
    uint32_t type = 9;
    uint32_t address = 9;
    uint16_t port = 9;
    JConnectionSpecPtr copy;
    EXPECT_FALSE(store_->getCachedProxy(eProtocolHttps, type, address, port));
    EXPECT_FALSE(store_->getCachedSpec(eProtocolHttps, copy));

    const auto spec = specOf(eConnectionHttpProxy, "proxy.example.com", 8080, eSourceCda);
    spec->proxy.ipv4 = 0x0302010A;
    store_->storeSpec(spec);
    // Changing the caller's spec after the store does not reach the cache, as the copy's port 443
    // shows.
    spec->port = 1;

    ASSERT_TRUE(store_->getCachedProxy(eProtocolHttps, type, address, port));
    EXPECT_EQ(type, 2u);
    // The address comes back in the byte order it was set, without conversion.
    EXPECT_EQ(address, 0x0302010Au);
    EXPECT_EQ(port, 8080u);
    ASSERT_TRUE(store_->getCachedSpec(eProtocolHttps, copy));
    EXPECT_NE(copy, spec);
    EXPECT_EQ(copy->port, 443u);
    EXPECT_EQ(copy->detectionFlags, JDetectionFlags(0x1000, 0x4));
}

TEST_F(JConnectionSpecStoreTest, TheStoresEndWritesTheLastGoodEntry) {
    using platform::prefs::PrefValue;
    store_->storeSpec(specOf(eConnectionHttpProxy, "proxy.example.com", 8080, eSourceCda));
    // This pointer is the store's only owner, so the reset runs its destructor, which waits for
    // the writer. The file read next must therefore hold the entry.
    store_.reset();
    const platform::prefs::PrefTable values = onDisk();
    const std::string entry = "ConnectionInfo/LastGood/Proto3/";
    EXPECT_EQ(values.at(entry + "Proto"), PrefValue::number(eProtocolHttps));
    EXPECT_EQ(values.at(entry + "Method"), PrefValue::number(eConnectionHttpProxy));
    EXPECT_EQ(values.at(entry + "TargetPort"), PrefValue::number(443));
    EXPECT_EQ(values.at(entry + "Proxy"), PrefValue::text("proxy.example.com:8080"));
    // The eSourceCda value is written as "OriginalDetector".
    EXPECT_EQ(values.at(entry + "OriginalDetector"), PrefValue::number(eSourceCda));
}

TEST_F(JConnectionSpecStoreTest, AWriteAfterScopeHoldsBackTheWriteButNotTheReadBack) {
    const std::string method = "ConnectionInfo/LastGood/Proto3/Method";
    {
        const JConnectionSpecStore::WriteAfterScope outer;
        {
            // Nested scopes: only the outer scope's end hands the write to the writer.
            const JConnectionSpecStore::WriteAfterScope inner;
            store_->storeSpec(specOf(eConnectionDirect, nullptr, 0, eSourceCda));
        }
        JPersistSpec read;
        ASSERT_TRUE(store_->readLastGoodSpec(eProtocolHttps, read));
        EXPECT_EQ(read.type, eConnectionDirect);
        // The inner scope's end did not hand the write over, so the writer has had nothing to write.
        EXPECT_EQ(onDisk().count(method), 0u);
    }
    // The outer scope has ended and handed the write over, and the reset waits until it is
    // written.
    store_.reset();
    EXPECT_EQ(onDisk().count(method), 1u);
}

TEST_F(JConnectionSpecStoreTest, AStoreEndedInsideAWriteAfterScopeHasWrittenItsEntry) {
    // The scope is still open when the store ends, so the store's end writes the held entry
    // itself.
    const JConnectionSpecStore::WriteAfterScope scope;
    store_->storeSpec(specOf(eConnectionDirect, nullptr, 0, eSourceCda));
    store_.reset();
    EXPECT_EQ(onDisk().count("ConnectionInfo/LastGood/Proto3/Method"), 1u);
}

TEST_F(JConnectionSpecStoreTest, AFailedLastGoodWriteIsLoggedAndWrittenWithTheNextEntry) {
    QDLogCapture log;
    ASSERT_TRUE(log.attach());
    std::string path;
    ASSERT_EQ(
        platform::prefs::prefsFilePath("com.harlow.TestProduct", platform::prefs::UserScope::kCurrentUser,
                                       platform::prefs::HostScope::kCurrentHost, path),
        0);
    // A folder where the settings' temporary file goes: they can be read, not written.
    const std::string blocker = path + ".tmp";
    ASSERT_TRUE(std::filesystem::create_directories(blocker));

    store_->storeSpec(specOf(eConnectionHttpProxy, "proxy.example.com", 8080, eSourceCda));
    // The end waits for the failed write, which has logged by the time it returns.
    store_.reset();
    size_t logged = 0;
    for (const QDLogCapture::Record& record : log.records()) {
        logged +=
            record.message.rfind("The last good connection of protocol 3 was not saved", 0) == 0 ? 1 : 0;
    }
    // The end may try once more before it returns, so the log can hold more than one such line.
    EXPECT_GE(logged, 1u);

    ASSERT_TRUE(std::filesystem::remove(blocker));
    auto next = std::make_shared<JConnectionSpecStore>();
    next->setConfig(config_.get());
    JPersistSpec read;
    // The same configuration still reads the Proto3 values although they never reached the file.
    ASSERT_TRUE(next->readLastGoodSpec(eProtocolHttps, read));
    EXPECT_EQ(read.type, eConnectionHttpProxy);
    JPersistSpec jedi;
    jedi.type = eConnectionDirect;
    jedi.protocol = eProtocolJedi;
    jedi.port = 5061;
    // This write triggers a write of everything queued, including the Proto3 values that failed
    // before.
    next->writeLastGoodSpec(jedi);
    ASSERT_TRUE(next->readLastGoodSpec(eProtocolJedi, read));
    EXPECT_EQ(read.port, 5061u);

    next.reset();
    const platform::prefs::PrefTable values = onDisk();
    EXPECT_EQ(values.count("ConnectionInfo/LastGood/Proto3/Method"), 1u);
    // Both entries are on disk: the retried Proto3 and the new Proto1.
    EXPECT_EQ(values.count("ConnectionInfo/LastGood/Proto1/TargetPort"), 1u);
}

TEST(JConnectionSpecStore, WithoutSettingsNothingIsReadOrWritten) {
    // The store is never configured: the service id does not depend on settings, while reads fail
    // and a manual write returns 2008.
    const auto store = std::make_shared<JConnectionSpecStore>();
    EXPECT_EQ(store->getServiceId(), 404u);
    JPersistSpec read;
    EXPECT_FALSE(store->readLastGoodSpec(eProtocolHttps, read));
    EXPECT_FALSE(store->readManualSpec(eProtocolHttps, read));
    ConnectionSpec spec;
    spec.protocol = eProtocolHttps;
    EXPECT_EQ(store->writeManualSpec(spec).getCode(), 2008u);
}

}  // namespace
}  // namespace sockets::jinet
