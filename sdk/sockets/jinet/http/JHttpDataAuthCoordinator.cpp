#include "sockets/jinet/http/JHttpDataAuthCoordinator.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jinet {

QDResult JHttpDataAuthCoordinator::create(std::shared_ptr<JHttpDataAuthCoordinator>& out) {
    JHttpAuthStagePtr authStage;
    QD_RETURN_IF_ERROR(JHttpAuthStage::create(authStage));
    const jhttp::JHttpStageAsyncReadBodyPtr bodyStage(new (std::nothrow) jhttp::JHttpStageAsyncReadBody());
    if (bodyStage == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    std::shared_ptr<JHttpDataAuthCoordinator> coordinator(new (std::nothrow)
                                                              JHttpDataAuthCoordinator(authStage, bodyStage));
    if (coordinator == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    bodyStage->setChunkedResponseListener(coordinator.get());
    coordinator->_initStages();
    out = std::move(coordinator);
    return QDError::eNoError;
}

JHttpDataAuthCoordinator::JHttpDataAuthCoordinator(const JHttpAuthStagePtr& authStage,
                                                   const jhttp::JHttpStageAsyncReadBodyPtr& bodyStage)
    : JHttpDataCoordinatorAsyncBase(authStage, bodyStage), authStage_(authStage) {}

}  // namespace sockets::jinet
