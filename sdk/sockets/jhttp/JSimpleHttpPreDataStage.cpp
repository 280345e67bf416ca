/*
 * Makes a pre-data stage over a new plain coordinator and sets the stage as that coordinator's
 * listener.
 */
#include "sockets/jhttp/JSimpleHttpPreDataStage.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jhttp/JSimpleHttpCoordinator.h"

namespace sockets::jhttp {

QDResult JSimpleHttpPreDataStage::create(std::shared_ptr<JSimpleHttpPreDataStage>& out) {
    JSimpleHttpCoordinatorPtr coordinator;
    QD_RETURN_IF_ERROR(JSimpleHttpCoordinator::create(coordinator));
    std::shared_ptr<JSimpleHttpPreDataStage> stage;
    // make_shared reports a failed allocation by throwing, so the exception is turned into
    // eNoMemory here.
    try {
        stage = std::make_shared<JSimpleHttpPreDataStage>(coordinator);
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // The coordinator gets a plain pointer to the stage, not a shared one. out is set only once
    // every step has succeeded.
    coordinator->setListener(stage.get());
    out = std::move(stage);
    return QDError::eNoError;
}

}  // namespace sockets::jhttp
