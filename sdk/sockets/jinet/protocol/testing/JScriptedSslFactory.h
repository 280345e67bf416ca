// Test helper: a TLS connector factory that makes marker stages (which never run) or fails as
// told, and records the server identities and host names it was asked for. Stands for the real
// (service 122) or the imitation (service 121) factory in plan tests. For test programs only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/interface/ISslConnectorFactory.h"

namespace sockets::jinet::testing {

// The stage a scripted factory makes: it carries the factory's service id.
class JMarkerTlsStage : public JConnectorStageBase {
public:
    explicit JMarkerTlsStage(uint32_t serviceId)
        : JConnectorStageBase(serviceId == 121 ? 0x8 : 0x10), serviceId(serviceId) {}

    const uint32_t serviceId;

protected:
    void startStage() override { notifyFailed(QDResult(QDError::eNotImplemented, "marker stage")); }
};

class JScriptedSslFactory : public ISslConnectorFactory {
public:
    // failing: every request fails with 4003 "handshake set-up failed".
    JScriptedSslFactory(uint32_t serviceId, bool failing) : serviceId_(serviceId), failing_(failing) {}

    uint32_t getServiceId() const override { return serviceId_; }

    QDResult createConnectorStage(const QDMemBlock& serverId, const QDString& hostName,
                                  JConnectorStageBasePtr& out) override {
        serverIds.emplace_back(reinterpret_cast<const char*>(serverId.getData()), serverId.getSize());
        hostNames.emplace_back(hostName.c_str());
        if (failing_) {
            out.reset();
            return QDResult(QDNetworkError::eSSLError, "handshake set-up failed");
        }
        out = std::make_shared<JMarkerTlsStage>(serviceId_);
        return QDError::eNoError;
    }

    std::vector<std::string> serverIds;  // as asked, in order
    std::vector<std::string> hostNames;  // as asked, in order

private:
    const uint32_t serviceId_;
    const bool failing_;
};

}  // namespace sockets::jinet::testing
