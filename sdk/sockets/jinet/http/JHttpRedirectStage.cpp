/*
 * Builds the redirect pre-data stage around a fresh JHttpRedirectCoordinator and makes the stage
 * that coordinator's listener, so the coordinator's outcomes reach the stage. A failure from the
 * coordinator's create is returned unchanged, and out is set only on success.
 */
#include "sockets/jinet/http/JHttpRedirectStage.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jinet {

QDResult JHttpRedirectStage::create(std::shared_ptr<JHttpRedirectStage>& out) {
    JHttpRedirectCoordinatorPtr coordinator;
    QD_RETURN_IF_ERROR(JHttpRedirectCoordinator::create(coordinator));
    std::shared_ptr<JHttpRedirectStage> stage(new (std::nothrow) JHttpRedirectStage(coordinator));
    if (stage == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // A raw pointer, so the coordinator does not own the stage.
    coordinator->setListener(stage.get());
    out = std::move(stage);
    return QDError::eNoError;
}

JHttpRedirectStage::JHttpRedirectStage(const JHttpRedirectCoordinatorPtr& coordinator)
    : JHttpPreDataStageBase(coordinator), coordinator_(coordinator) {}

}  // namespace sockets::jinet
