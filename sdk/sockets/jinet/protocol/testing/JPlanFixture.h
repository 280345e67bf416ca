// Test helper: one plan build as the connect director or a detector sets it up, recorded instead
// of run. A configuration with the TLS factories a case asks for (scripted ones), a target address
// with a host name and a literal IPv4 address, a connection spec, a connect manager whose socket flags show
// the path bits the stages added, and the two submitters writing into one journal. describe gives
// each submitted stage as one text, so that a whole plan compares as a list. For test programs
// only; one thread. Made on the heap or in place, never copied.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/connect/JDirectConnectorStage.h"
#include "sockets/jinet/connect/JJediPingStage.h"
#include "sockets/jinet/connect/JSocksProxyConnectorStage.h"
#include "sockets/jinet/connect/JUdpConnectorStage.h"
#include "sockets/jinet/connect/JWebSocketConnectorStage.h"
#include "sockets/jinet/connect/testing/JStageTestPeer.h"
#include "sockets/jinet/connect/testing/JWebSocketConnectorStageTestPeer.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/protocol/JPlanBuilder.h"
#include "sockets/jinet/protocol/JPlanTarget.h"
#include "sockets/jinet/protocol/testing/JRecordingStageSubmitter.h"
#include "sockets/jinet/protocol/testing/JScriptedSslFactory.h"
#include "sockets/jscheduler/JSocketConnectManager.h"

namespace sockets::jinet::testing {

// The TLS connector factories a configuration has.
enum class JTlsFactories {
    kNone,
    kImitationOnly,
    kFailing,  // only the real one, and it fails
    kBoth,
};

inline const char* tlsFactoriesName(JTlsFactories factories) {
    switch (factories) {
        case JTlsFactories::kNone:
            return "no TLS factory";
        case JTlsFactories::kImitationOnly:
            return "imitation only";
        case JTlsFactories::kFailing:
            return "failing TLS factory";
        case JTlsFactories::kBoth:
            return "both factories";
    }
    return "";
}

class JPlanFixture {
public:
    // The target's host and literal address, as describe shows them.
    static constexpr char kHost[] = "target.test";
    static constexpr jscheduler::IPV4 kIpv4 = 0x0A000001;

    explicit JPlanFixture(JTlsFactories factories = JTlsFactories::kBoth) {
        if (factories == JTlsFactories::kImitationOnly || factories == JTlsFactories::kBoth) {
            fake = std::make_shared<JScriptedSslFactory>(121, false);
            EXPECT_EQ(config.setFakeSslConnectorFactory(fake).getCode(), 2000u);
        }
        if (factories == JTlsFactories::kFailing || factories == JTlsFactories::kBoth) {
            real = std::make_shared<JScriptedSslFactory>(122, factories == JTlsFactories::kFailing);
            EXPECT_EQ(config.setSslConnectorFactory(real).getCode(), 2000u);
        }
        std::shared_ptr<jscheduler::ISocketConnectManager> made;
        EXPECT_EQ(jscheduler::JSocketConnectManager::create(made).getCode(), 2000u);
        manager = std::static_pointer_cast<jscheduler::JSocketConnectManager>(made);
        spec->port = 443;
        target.address = std::make_shared<JAddress>(nullptr, QDString(kHost), kIpv4, jscheduler::IPV6{});
        target.spec = spec;
        target.stageSubmitter = std::make_shared<JRecordingStageSubmitter>(journal, false);
        target.pingSubmitter = std::make_shared<JRecordingStageSubmitter>(journal, true);
        builder.setSocketManager(manager);
    }

    // The journal, one text a stage: label, "=", what the stage is and where it goes, and "*" when
    // it went to the ping submitter.
    std::vector<std::string> plan() const {
        std::vector<std::string> texts;
        for (const JSubmittedStage& submitted : *journal) {
            texts.push_back(submitted.label + "=" + describe(*submitted.stage) + (submitted.ping ? "*" : ""));
        }
        return texts;
    }

    static std::string where(const JConnectStageBase& stage) {
        const JAddressPtr& address = JStageTestPeer::target(stage);
        return (address == nullptr ? std::string("nowhere")
                                   : std::string(address->getHostOrAddressText().c_str())) +
               ":" + std::to_string(JStageTestPeer::port(stage));
    }

    // What a stage is and where it goes: "direct(name ipv6 strict) host:port", "connect(name ipv6)
    // host:port", "http(...)" for a plain request, "http-ping(...)", "socks(name strict)", "udp",
    // "jedi-ping", "TLS", "imitation TLS", "websocket ..."; a proxy stage's "abs" (absolute request
    // targets), "auth" (an authenticator), "listener" and "handler" when set.
    static std::string describe(const jscheduler::JStageBase& stage) {
        if (const auto* direct = dynamic_cast<const JDirectConnectorStage*>(&stage)) {
            return "direct(" + JStageTestPeer::switches(*direct) + ") " + where(*direct);
        }
        if (const auto* tunnel = dynamic_cast<const JHttpProxyConnectorStageJedi*>(&stage)) {
            return "connect(" + JStageTestPeer::hostOptions(*tunnel) + ") " + where(*tunnel) +
                   flag(JStageTestPeer::authenticator(*tunnel) != nullptr, " auth") +
                   flag(JStageTestPeer::responseListener(*tunnel) != nullptr, " listener");
        }
        if (const auto* ping = dynamic_cast<const JHttpProxyConnectorStageHttpPing*>(&stage)) {
            return "http-ping(" + JStageTestPeer::hostOptions(*ping) + ") " + where(*ping) +
                   flag(JStageTestPeer::absoluteUrl(*ping), " abs") +
                   flag(JStageTestPeer::authenticator(*ping) != nullptr, " auth") +
                   flag(JStageTestPeer::responseListener(*ping) != nullptr, " listener");
        }
        if (const auto* http = dynamic_cast<const JHttpProxyConnectorStageHttp*>(&stage)) {
            return "http(" + JStageTestPeer::hostOptions(*http) + ") " + where(*http) +
                   JStageTestPeer::requestTarget(*http).c_str() +
                   flag(JStageTestPeer::absoluteUrl(*http), " abs") +
                   flag(JStageTestPeer::authenticator(*http) != nullptr, " auth") +
                   flag(JStageTestPeer::bodyListener(*http) != nullptr, " handler");
        }
        if (const auto* socks = dynamic_cast<const JSocksProxyConnectorStage*>(&stage)) {
            return "socks(" + JStageTestPeer::switches(*socks) + ") " + where(*socks);
        }
        if (dynamic_cast<const JUdpConnectorStage*>(&stage) != nullptr) {
            return "udp";
        }
        if (dynamic_cast<const JJediPingStage*>(&stage) != nullptr) {
            return "jedi-ping";
        }
        if (const auto* webSocket = dynamic_cast<const JWebSocketConnectorStage*>(&stage)) {
            return JWebSocketConnectorStageTestPeer::describe(*webSocket);
        }
        if (const auto* tls = dynamic_cast<const JMarkerTlsStage*>(&stage)) {
            return tls->serviceId == 121 ? "imitation TLS" : "TLS";
        }
        return "unknown stage";
    }

    static std::string flag(bool set, const char* text) { return set ? text : ""; }

    JInetConfig config;
    std::shared_ptr<JScriptedSslFactory> fake;  // service 121; empty when not installed
    std::shared_ptr<JScriptedSslFactory> real;  // service 122; empty when not installed
    std::shared_ptr<jscheduler::JSocketConnectManager> manager;
    JConnectionSpecPtr spec = std::make_shared<JConnectionSpec>();
    JPlanTarget target;
    std::shared_ptr<std::vector<JSubmittedStage>> journal = std::make_shared<std::vector<JSubmittedStage>>();
    // Over the configuration and the target, with the manager; one build per fixture.
    JPlanBuilder builder{&config, &target};
};

}  // namespace sockets::jinet::testing
