// The asynchronous data coordinator whose exchange authenticates to a proxy: an authenticating
// pre-data stage (JHttpAuthStage) and an asynchronous body stage, with chunk trailers joining the
// response. Owns both stages. Owned by a shared pointer (create); scheduler thread only.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/JHttpDataCoordinatorAsyncBase.h"
#include "sockets/jhttp/JHttpStageAsyncReadBody.h"
#include "sockets/jinet/auth/IAuthFactory.h"
#include "sockets/jinet/http/JHttpAuthStage.h"

namespace sockets::jinet {

class JInetConfig;

class JHttpDataAuthCoordinator : public jhttp::JHttpDataCoordinatorAsyncBase {
public:
    // Makes the stages and the coordinator and links them: the stage's failure handed up, 2004
    // "Error returned" when a part cannot be made; out is untouched on failure.
    static QDResult create(std::shared_ptr<JHttpDataAuthCoordinator>& out);

    JHttpDataAuthCoordinator(const JHttpAuthStagePtr& authStage,
                             const jhttp::JHttpStageAsyncReadBodyPtr& bodyStage);

    // Forwarded to the coordinator inside the authenticating stage.
    void setInetConfig(JInetConfig* config) { authStage_->setInetConfig(config); }
    void setAuthFactory(const IAuthFactoryPtr& factory) { authStage_->setAuthFactory(factory); }

private:
    const JHttpAuthStagePtr authStage_;  // never empty; the base holds it too
};

using JHttpDataAuthCoordinatorPtr = std::shared_ptr<JHttpDataAuthCoordinator>;

}  // namespace sockets::jinet
