// The pre-data stage over an authenticating coordinator (JHttpAuthCoordinator): the first stage of
// the authenticating data coordinator. Owns the coordinator, which reports to it. Owned by a
// shared pointer; scheduler thread only.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/JHttpPreDataStageBase.h"
#include "sockets/jinet/auth/IAuthFactory.h"
#include "sockets/jinet/http/JHttpAuthCoordinator.h"

namespace sockets::jinet {

class JInetConfig;

class JHttpAuthStage : public jhttp::JHttpPreDataStageBase {
public:
    // A stage over a new coordinator that reports to it: the coordinator's failure handed up, 2004
    // "Error returned" when the stage cannot be made; out is untouched on failure.
    static QDResult create(std::shared_ptr<JHttpAuthStage>& out);

    explicit JHttpAuthStage(const JHttpAuthCoordinatorPtr& coordinator);

    // Forwarded to the coordinator.
    void setInetConfig(JInetConfig* config) { coordinator_->setInetConfig(config); }
    void setAuthFactory(const IAuthFactoryPtr& factory) { coordinator_->setAuthFactory(factory); }

private:
    const JHttpAuthCoordinatorPtr coordinator_;  // never empty; the base holds it too
};

using JHttpAuthStagePtr = std::shared_ptr<JHttpAuthStage>;

}  // namespace sockets::jinet
