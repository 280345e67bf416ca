/*
 * Builds the pre-data stage over a new authenticating coordinator and makes the stage that
 * coordinator's listener.
 */
#include "sockets/jinet/http/JHttpAuthStage.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jinet {

QDResult JHttpAuthStage::create(std::shared_ptr<JHttpAuthStage>& out) {
    JHttpAuthCoordinatorPtr coordinator;
    QD_RETURN_IF_ERROR(JHttpAuthCoordinator::create(coordinator));
    std::shared_ptr<JHttpAuthStage> stage(new (std::nothrow) JHttpAuthStage(coordinator));
    if (stage == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // The coordinator only points at the stage, which owns it through coordinator_ and its base.
    coordinator->setListener(stage.get());
    out = std::move(stage);
    return QDError::eNoError;
}

JHttpAuthStage::JHttpAuthStage(const JHttpAuthCoordinatorPtr& coordinator)
    : JHttpPreDataStageBase(coordinator), coordinator_(coordinator) {}

}  // namespace sockets::jinet
