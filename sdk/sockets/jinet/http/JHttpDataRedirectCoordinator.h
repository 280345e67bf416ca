// Downloads one document by URL, following redirects: a redirect-following pre-data stage
// (JHttpRedirectStage) and a body stage that collects the final 200 response's body into a memory
// block, reported through IHttpDataListener. The caller also gives the socket manager, the policy
// and the data listener (the base's operations). Owns both stages. Owned by a shared pointer
// (create); scheduler thread only.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpDataCoordinatorSyncBase.h"
#include "sockets/jhttp/JHttpStageSyncReadBody.h"
#include "sockets/jinet/http/IHttpRedirectListener.h"
#include "sockets/jinet/http/JHttpRedirectStage.h"

namespace sockets::jinet {

class JInetConfig;

class JHttpDataRedirectCoordinator : public jhttp::JHttpDataCoordinatorSyncBase {
public:
    // Makes the stages, the body block and the coordinator and links them: the stage's failure
    // handed up, 2004 "Error returned" when a part cannot be made; out is untouched on failure.
    static QDResult create(std::shared_ptr<JHttpDataRedirectCoordinator>& out);

    JHttpDataRedirectCoordinator(const JHttpRedirectStagePtr& redirectStage,
                                 const std::shared_ptr<jhttp::JHttpStageSyncReadBody>& bodyStage,
                                 std::shared_ptr<QDMemBlock> body);

    // Forwarded to the coordinator inside the redirect stage.
    void setConfig(JInetConfig* config) { redirectStage_->setConfig(config); }
    void setUrl(const QDString& url) { redirectStage_->setUrl(url); }
    void setRedirectListener(IHttpRedirectListener* listener) {
        redirectStage_->setRedirectListener(listener);
    }

private:
    const JHttpRedirectStagePtr redirectStage_;  // never empty; the base holds it too
};

using JHttpDataRedirectCoordinatorPtr = std::shared_ptr<JHttpDataRedirectCoordinator>;

}  // namespace sockets::jinet
