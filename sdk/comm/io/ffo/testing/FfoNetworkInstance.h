// Test helper: network instance 0 as fast failover reaches it, filled with the default services and
// the explicit JEDI installer of a direct spec to one port, so channel providers connect with plain
// TCP to that port of their address. Settings live in a temporary folder. Owns the instance from
// construction to destruction; for test programs only, one thread.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "sockets/jinet/connect/ConnectionSpec.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/interface/JInetInterface.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"

namespace comm::io::ffo::testing {

class FfoNetworkInstance {
public:
    // Instance 0 whose channels go to port.
    explicit FfoNetworkInstance(uint16_t port) {
        namespace api = sockets::jinet::JInetInterface;
        api::initialize();
        api::createInstance(0, api::createDefaultInstaller());
        auto spec = std::make_shared<sockets::jinet::ConnectionSpec>();
        spec->type = sockets::jinet::eConnectionDirect;
        spec->protocol = sockets::jinet::eProtocolJedi;
        spec->port = port;
        installed_ = api::installService(0, api::createJediInstallerExplicitSpec(spec, false));
    }
    ~FfoNetworkInstance() {
        sockets::jinet::JInetInterface::destroyInstance(0);
        sockets::jinet::JInetInterface::shutdown();
    }
    FfoNetworkInstance(const FfoNetworkInstance&) = delete;
    FfoNetworkInstance& operator=(const FfoNetworkInstance&) = delete;

    // The JEDI installer's result: 2000 when the instance is ready.
    const QDResult& installed() const { return installed_; }

private:
    const sockets::jinet::testing::JTempSettings settings_;
    QDResult installed_;
};

}  // namespace comm::io::ffo::testing
