// Test helper: what a connection plan's stages were set up with (targets, ports, address switches,
// authenticators and listeners), read from inside them. For test programs only.
#pragma once

#include <cstdint>
#include <string>

#include "sockets/jinet/connect/JConnectStageBase.h"
#include "sockets/jinet/connect/JDirectConnectorStage.h"
#include "sockets/jinet/connect/JHttpProxyConnectorStageBase.h"
#include "sockets/jinet/connect/JHttpProxyConnectorStageHttp.h"
#include "sockets/jinet/connect/JHttpProxyConnectorStageHttpPing.h"
#include "sockets/jinet/connect/JHttpProxyConnectorStageJedi.h"
#include "sockets/jinet/connect/JSocksProxyConnectorStage.h"

namespace sockets::jinet::testing {

class JStageTestPeer {
public:
    static const JAddressPtr& target(const JConnectStageBase& stage) { return stage.target_; }
    static uint16_t port(const JConnectStageBase& stage) { return stage.port_; }
    // The direct stage's switches as "name ipv6 strict", each 0 or 1.
    static std::string switches(const JDirectConnectorStage& stage) {
        return bits({stage.preferHostName_, stage.useIpv6_, stage.noFallback_});
    }
    // The SOCKS stage's switches as "name strict".
    static std::string switches(const JSocksProxyConnectorStage& stage) {
        return bits({stage.preferHostName_, stage.noFallback_});
    }
    // The proxy stage's host options as "name ipv6".
    static std::string hostOptions(const JHttpProxyConnectorStageBase& stage) {
        return bits({stage.preferHostName_, stage.useIpv6_});
    }
    static bool absoluteUrl(const JHttpProxyConnectorStageHttp& stage) { return stage.useAbsoluteUrl_; }
    static const IAuthFactoryPtr& authenticator(const JHttpProxyConnectorStageHttp& stage) {
        return stage.authFactory_;
    }
    static const IAuthFactoryPtr& authenticator(const JHttpProxyConnectorStageJedi& stage) {
        return stage.authFactory_;
    }
    static const QDString& requestTarget(const JHttpProxyConnectorStageHttp& stage) {
        return stage.requestTarget_;
    }
    static const void* bodyListener(const JHttpProxyConnectorStageHttp& stage) { return stage.bodyListener_; }
    static const void* responseListener(const JHttpProxyConnectorStageJedi& stage) {
        return stage.responseListener_;
    }
    static const void* responseListener(const JHttpProxyConnectorStageHttpPing& stage) {
        return stage.responseListener_;
    }

private:
    static std::string bits(std::initializer_list<bool> values) {
        std::string text;
        for (const bool value : values) {
            text += text.empty() ? "" : " ";
            text += value ? "1" : "0";
        }
        return text;
    }
};

}  // namespace sockets::jinet::testing
