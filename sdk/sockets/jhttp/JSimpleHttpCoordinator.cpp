/*
 * Builds a coordinator tied to a director that it creates for itself, then runs the send and
 * receive stages through that director. Once all stages finish, it hands the response to its
 * listener whatever the status is. start needs create (or an equivalent director link) to have
 * been done first, because the director reports stage completion back through that link.
 */
#include "sockets/jhttp/JSimpleHttpCoordinator.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/IStageDirectorListener.h"
#include "sockets/jscheduler/JStageDirector.h"

namespace sockets::jhttp {

// out is emptied first, so any early return leaves it null. Both allocations use nothrow and map a
// null result to eNoMemory.
QDResult JSimpleHttpCoordinator::create(std::shared_ptr<JSimpleHttpCoordinator>& out) {
    out.reset();
    const JStageDirectorPtr director(new (std::nothrow) jscheduler::JStageDirector());
    if (director == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    std::shared_ptr<JSimpleHttpCoordinator> coordinator(new (std::nothrow) JSimpleHttpCoordinator(director));
    if (coordinator == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // The director holds its listener only as a weak pointer, so it does not keep alive the
    // coordinator that owns it.
    director->setListener(std::weak_ptr<jscheduler::IStageDirectorListener>(coordinator));
    out = std::move(coordinator);
    return QDError::eNoError;
}

void JSimpleHttpCoordinator::start(IScheduler* scheduler, uint32_t timeoutMs) {
    _prepareStart(scheduler, timeoutMs);
    const QDResult added = _addSendReceiveStages();
    // When the stages cannot be added, the director is never started, and the failure goes to the
    // listener through _fail instead.
    if (added._isQDResultError()) {
        _fail(added);
        return;
    }
    // The director is given the time left after _prepareStart rather than the full timeoutMs.
    getDirector()->start(scheduler, getRemainingTime());
}

void JSimpleHttpCoordinator::onStagesCompleted() {
    cancelTimeout();
    getListener()->handleHttpCompleted(getResponse());
}

}  // namespace sockets::jhttp
