// The asynchronous data coordinator: the body goes to an IHttpBodyListener as it arrives (through
// the asynchronous body stage), and the outcome to an IHttpCoordListener. The overall time-out stops
// once the head is in: a body may take as long as its listener needs, bounded by the stage's
// inactivity time-out. Points at both listeners, which must outlive the exchange. Owned by a shared
// pointer; scheduler thread only.
#pragma once

#include "qdrt/core/QDResult.h"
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
    void _notifyCompleted() override;
    void _notifyFailed(const QDResult& result) override;
    void _notifyCancelled() override;

private:
    JHttpStageAsyncReadBodyPtr asyncBodyStage_;  // the body stage, never empty
    IHttpCoordListener* listener_ = nullptr;     // not owned; may be null
};

}  // namespace sockets::jhttp
