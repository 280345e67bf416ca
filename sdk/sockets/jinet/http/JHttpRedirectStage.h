// The pre-data stage over a redirect-following coordinator (JHttpRedirectCoordinator): the first
// stage of the redirect-following data coordinator. Owns the coordinator, which reports to it.
// Owned by a shared pointer; scheduler thread only.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpPreDataStageBase.h"
#include "sockets/jinet/http/IHttpRedirectListener.h"
#include "sockets/jinet/http/JHttpRedirectCoordinator.h"

namespace sockets::jinet {

class JInetConfig;

class JHttpRedirectStage : public jhttp::JHttpPreDataStageBase {
public:
    // A stage over a new coordinator that reports to it: the coordinator's failure handed up, 2004
    // "Error returned" when the stage cannot be made; out is untouched on failure.
    static QDResult create(std::shared_ptr<JHttpRedirectStage>& out);

    explicit JHttpRedirectStage(const JHttpRedirectCoordinatorPtr& coordinator);

    // Forwarded to the coordinator.
    void setConfig(JInetConfig* config) { coordinator_->setConfig(config); }
    void setUrl(const QDString& url) { coordinator_->setUrl(url); }
    void setRedirectListener(IHttpRedirectListener* listener) { coordinator_->setRedirectListener(listener); }

private:
    const JHttpRedirectCoordinatorPtr coordinator_;  // never empty; the base holds it too
};

using JHttpRedirectStagePtr = std::shared_ptr<JHttpRedirectStage>;

}  // namespace sockets::jinet
