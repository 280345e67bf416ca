// The asynchronous data coordinator: the body goes to an IHttpBodyListener as it arrives (through
// the asynchronous body stage), and the outcome to an IHttpCoordListener. The overall time-out stops
// once the head is in: a body may take as long as its listener needs, bounded by the stage's
// inactivity time-out. Points at both listeners, which must outlive the exchange. Owned by a shared
// pointer; scheduler thread only.
#pragma once

#include <memory>
#include <new>
#include <utility>

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultMacros.h"
#include "sockets/jhttp/IHttpBodyListener.h"
#include "sockets/jhttp/IHttpCoordListener.h"
#include "sockets/jhttp/JHttpDataCoordinatorBase.h"
#include "sockets/jhttp/JHttpStageAsyncReadBody.h"

namespace sockets::jhttp {

class JHttpDataCoordinatorAsyncBase : public JHttpDataCoordinatorBase {
public:
    JHttpDataCoordinatorAsyncBase(JHttpPreDataStageBasePtr preDataStage,
                                  JHttpStageAsyncReadBodyPtr bodyStage);

    // Told the outcome; raw, not owned.
    void setListener(IHttpCoordListener* listener) { listener_ = listener; }
    // Handed the head and the body reader, then told of data; raw, not owned.
    void setBodyListener(IHttpBodyListener* listener) { asyncBodyStage_->setBodyListener(listener); }

protected:
    // Makes an asynchronous body stage, then through make (called with preDataStage and the body
    // stage) the coordinator, and links the three: 2004 "Error returned" when a part cannot be made
    // or make returns nothing; out is untouched on failure. The derived classes' create.
    template <class Coordinator, class PreDataStage, class Make>
    static QDResult createOver(const std::shared_ptr<PreDataStage>& preDataStage, const Make& make,
                               std::shared_ptr<Coordinator>& out) {
        JHttpStageAsyncReadBodyPtr bodyStage;
        std::shared_ptr<Coordinator> coordinator;
        try {
            bodyStage = std::make_shared<JHttpStageAsyncReadBody>();
            coordinator = make(preDataStage, bodyStage);
        } catch (const std::bad_alloc&) {
            return QD_ERROR_RETURNED(QDError::eNoMemory);
        }
        if (coordinator == nullptr) {
            return QD_ERROR_RETURNED(QDError::eNoMemory);
        }
        bodyStage->setChunkedResponseListener(coordinator.get());
        coordinator->_initStages();
        out = std::move(coordinator);
        return QDError::eNoError;
    }

    void _notifyCompleted() override;
    void _notifyFailed(const QDResult& result) override;
    void _notifyCancelled() override;

private:
    JHttpStageAsyncReadBodyPtr asyncBodyStage_;  // the body stage, never empty
    IHttpCoordListener* listener_ = nullptr;     // not owned; may be null
};

}  // namespace sockets::jhttp
