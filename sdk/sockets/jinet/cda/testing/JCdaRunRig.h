// Test helper: what the CDA detection runs stand on, on a fake clock that only the test moves. A
// scheduler owned by the test; a network instance whose configuration keeps its settings under a
// temporary preferences root, with the address resolver, the TLS connector factory (trusting the
// test root), the authentication provider and the connection-spec store installed; the HTTPS
// protocol on port 443; a target registry; the provider's collector; and a recorder standing for
// the provider as the runs' listener, and the log captured. Proxy discovery finds nothing: the sniffer list
// is emptied and the machine's proxy settings read as none.
//
// Targets are loopback addresses without host names, so a detector connects to the literal and the
// TLS link accepts a certificate below the service domain (serviceLeaf). Nothing listens on
// 127.0.0.40-49, so detectors there fail at once; a test that serves 127.0.0.3:443 (startTlsPeer, or
// a silent peer) holds qdtest::FixedPortLock. For test programs only; one thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "platform/proxyconfig/ProxySettings.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/address/JAddressRegistry.h"
#include "sockets/jinet/address/JAddressResolverInstaller.h"
#include "sockets/jinet/auth/JAuthProvider.h"
#include "sockets/jinet/auth/JAuthProviderInstaller.h"
#include "sockets/jinet/cda/testing/JRecordingCdaListener.h"
#include "sockets/jinet/connect/JPortList.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/detect/JSpecCollector.h"
#include "sockets/jinet/interface/JConnSpecStoreInstaller.h"
#include "sockets/jinet/interface/JConnectionSpecStore.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetInstance.h"
#include "sockets/jinet/interface/JSslInstaller.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jinet/protocol/JInetProtocolHttps.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"
#include "sockets/jscheduler/testing/JFakeTime.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/TestCertificates.h"

namespace sockets::jinet::testing {

class JCdaRunRig {
public:
    // The address of the TLS peer, and its literal in network order.
    static constexpr char kPeerAccept[] = "127.0.0.3:443";
    static constexpr jscheduler::IPV4 kPeerIpv4 = 0x0300007F;
    static constexpr uint16_t kPeerPort = 443;
    // The last octets of the TLS peer's address and of a silent peer's (silentPeer).
    static constexpr uint8_t kPeerOctet = 3;
    static constexpr uint8_t kSilentOctet = 4;
    // What the provider allots each run.
    static constexpr uint32_t kProviderAllotMs = 180000;

    JCdaRunRig() {
        EXPECT_TRUE(log.attach());
        linksec::testing::trustTestRootInSystemStore();
        (void)kelcrypto::openssl::LibraryMgr::getInstance();
        for (const IJInetServicePtr& service :
             {IJInetServicePtr(config), IJInetServicePtr(std::make_shared<JAddressResolverInstaller>()),
              IJInetServicePtr(std::make_shared<JSslInstaller>()),
              IJInetServicePtr(std::make_shared<JAuthProviderInstaller>()),
              IJInetServicePtr(std::make_shared<JConnSpecStoreInstaller>())}) {
            const QDResult installed = instance.installService(service);
            EXPECT_EQ(installed.getCode(), 2000u) << installed.getText();
        }
        store = std::dynamic_pointer_cast<JConnectionSpecStore>(instance.getService(404));
        authProvider = std::dynamic_pointer_cast<JAuthProvider>(instance.getService(402));
        EXPECT_NE(store, nullptr);
        EXPECT_NE(authProvider, nullptr);
        config->getSnifferCreators()->clear();
        // What the bring-up logged is no test's concern.
        log.clear();
    }
    JCdaRunRig(const JCdaRunRig&) = delete;
    JCdaRunRig& operator=(const JCdaRunRig&) = delete;

    // Wires a full or single-address run to the rig: the recorder as its listener, then what both
    // take, in their order.
    template <class Run>
    void wire(Run& run) {
        run.setListener(&recorder);
        run.setConfig(config.get());
        run.setSpecStore(store.get());
        run.setAuthProvider(authProvider);
        run.setPorts(ports);
        run.setCollector(&collector);
        run.setProtocol(&protocol);
    }

    // 127.0.0.<lastOctet> without a host name, made with the configuration's resolver.
    JAddressPtr loopback(uint8_t lastOctet) const {
        return std::make_shared<JAddress>(config->getAddressResolver(), QDString(),
                                          0x0000007Fu | (static_cast<uint32_t>(lastOctet) << 24),
                                          jscheduler::IPV6{});
    }
    // One group of those addresses in the registry, in their order; the cursor on the first.
    JAddressList addTargets(const std::vector<uint8_t>& lastOctets) {
        JAddressList list;
        for (const uint8_t octet : lastOctets) {
            list.push_back(loopback(octet));
        }
        registry.addAddresses(list);
        return list;
    }

    // The logged messages that begin with prefix, in order.
    std::vector<std::string> lines(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& message : log.messages()) {
            if (message.rfind(prefix, 0) == 0) {
                found.push_back(message);
            }
        }
        return found;
    }

    // Runs passes without moving the fake clock, each waiting a little for sockets, until done
    // holds; false when it still does not after 20 s of real time (a broken run, never a slow one).
    bool pumpUntil(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) {
                return false;
            }
            scheduler.runOnce(5);
        }
        return true;
    }
    // Pumps until the recorder holds count reports.
    bool pumpUntilReports(size_t count) {
        return pumpUntil([this, count] { return recorder.reports.size() >= count; });
    }
    // Moves the fake clock ms milliseconds, one pass of the scheduler per millisecond.
    void advance(uint64_t ms) { jscheduler::runFakeMilliseconds(*clock, scheduler, ms); }
    // Moves the fake clock ms milliseconds at once, then runs a few passes: whatever was due fires,
    // so a report after a run's end, or after a stop, would show.
    void runOut(uint64_t ms) {
        clock->advance(ms);
        for (int pass = 0; pass < 20; ++pass) {
            scheduler.runOnce(1);
        }
    }
    uint64_t nowMs() { return clock->getMilliseconds(); }

    // Writes the manual switches; a null value is deleted.
    void setSwitches(const uint32_t* enabled, const uint32_t* use) {
        const auto entry = config->getPersistentContext().openManualEntry();
        ASSERT_NE(entry, nullptr);
        for (const auto& [name, value] : {std::pair<const char*, const uint32_t*>{"Enabled", enabled},
                                          std::pair<const char*, const uint32_t*>{"Use", use}}) {
            (void)entry->deleteValue(name);
            if (value != nullptr) {
                ASSERT_EQ(entry->setUInt32(name, *value).getCode(), 2000u);
            }
        }
    }
    // A manual HTTPS entry named by four digits: a direct TLS connection to the target's literal on
    // port.
    void addManualTlsEntry(const char* name, uint16_t port) {
        const auto entry = config->getPersistentContext().openManualItemEntry(name);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->setUInt32("OriginalDetector", eSourceManual).getCode(), 2000u);
        ASSERT_EQ(entry->setUInt32("Proto", eProtocolHttps).getCode(), 2000u);
        ASSERT_EQ(entry->setUInt32("Method", eConnectionSsl).getCode(), 2000u);
        ASSERT_EQ(entry->setString("Host", ("0.0.0.0:" + std::to_string(port)).c_str()).getCode(), 2000u);
        ASSERT_EQ(entry->setUInt32("Flags", 0).getCode(), 2000u);
    }

    // A leaf for a name below the service domain, issued by the test intermediate: what the TLS link
    // accepts from a target without a host name.
    static const qdtest::TestCertificate& serviceLeaf() {
        static const std::shared_ptr<const qdtest::TestCertificate> leaf = [] {
            const qdtest::TestCertificateSet& set = qdtest::TestCertificateSet::instance();
            qdtest::CertificateSpec spec;
            spec.commonName = "cda.vantor.com";
            spec.dnsNames = {"cda.vantor.com"};
            return qdtest::TestCertificate::issue(spec, set.leafKey, set.intermediate.get());
        }();
        return *leaf;
    }
    // A peer on 127.0.0.<lastOctet>:443 that takes connections and never answers; a connection's
    // script ends (waitDone) when the client closes it. connections: how many it takes so.
    static std::unique_ptr<peers::ScriptedHttpPeer> silentPeer(uint8_t lastOctet, size_t connections = 1) {
        return std::make_unique<peers::ScriptedHttpPeer>(
            std::vector<peers::PeerScript>(connections, {peers::PeerAction::awaitBytes(1u << 20)}),
            0x7F000000u | lastOctet, kPeerPort);
    }
    // `openssl s_server -tls1_2` with serviceLeaf and its chain at accept; false when it cannot
    // listen (its output says why).
    static bool startTlsPeer(qdtest::OpensslTlsServer& server, const std::string& accept = kPeerAccept) {
        return server.start(serviceLeaf(), {qdtest::TestCertificateSet::instance().intermediate.get()},
                            {"-tls1_2"}, accept);
    }

    // The machine's proxy settings read as none, should discovery ask.
    const platform::proxyconfig::ScopedProxySettingsReader noSystemProxies{
        [](platform::proxyconfig::ProxySettings& out) {
            out = {};
            return false;
        }};
    JTempSettings settings;
    const std::shared_ptr<jscheduler::JFakeSchedulerClock> clock =
        std::make_shared<jscheduler::JFakeSchedulerClock>();
    jscheduler::JScheduler scheduler{clock};
    JInetInstance instance;
    const std::shared_ptr<JInetConfig> config = JTempSettings::config();
    std::shared_ptr<JConnectionSpecStore> store;  // the instance's
    std::shared_ptr<JAuthProvider> authProvider;  // the instance's
    JInetProtocolHttps protocol;
    const PortList ports{kPeerPort};
    JAddressRegistry registry;
    JSpecCollector collector;
    JRecordingCdaListener recorder{*clock, collector};
    QDLogCapture log;
};

}  // namespace sockets::jinet::testing
