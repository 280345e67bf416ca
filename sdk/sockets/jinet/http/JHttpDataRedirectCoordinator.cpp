/*
 * Assembles the redirect-following download from three parts that share one memory block: a
 * redirect stage that reaches the final head, a body stage that reads into the block, and the
 * coordinator over both. It then points the body stage's chunked-response reports at the
 * coordinator and lets the coordinator set up its stages. Each allocation failure returns at once,
 * and out is assigned only after every step has succeeded.
 */
#include "sockets/jinet/http/JHttpDataRedirectCoordinator.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jinet {

QDResult JHttpDataRedirectCoordinator::create(std::shared_ptr<JHttpDataRedirectCoordinator>& out) {
    JHttpRedirectStagePtr redirectStage;
    QD_RETURN_IF_ERROR(JHttpRedirectStage::create(redirectStage));
    const std::shared_ptr<QDMemBlock> body(new (std::nothrow) QDMemBlock());
    if (body == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    const std::shared_ptr<jhttp::JHttpStageSyncReadBody> bodyStage(new (std::nothrow)
                                                                       jhttp::JHttpStageSyncReadBody(body));
    if (bodyStage == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    std::shared_ptr<JHttpDataRedirectCoordinator> coordinator(
        new (std::nothrow) JHttpDataRedirectCoordinator(redirectStage, bodyStage, body));
    if (coordinator == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // A raw pointer: the body stage reports to the coordinator without owning it.
    bodyStage->setChunkedResponseListener(coordinator.get());
    // Runs once the object is complete and the listener link is in place.
    coordinator->_initStages();
    out = std::move(coordinator);
    return QDError::eNoError;
}

JHttpDataRedirectCoordinator::JHttpDataRedirectCoordinator(
    const JHttpRedirectStagePtr& redirectStage,
    const std::shared_ptr<jhttp::JHttpStageSyncReadBody>& bodyStage, std::shared_ptr<QDMemBlock> body)
    : JHttpDataCoordinatorSyncBase(redirectStage, bodyStage, std::move(body)),
      redirectStage_(redirectStage) {}

}  // namespace sockets::jinet
