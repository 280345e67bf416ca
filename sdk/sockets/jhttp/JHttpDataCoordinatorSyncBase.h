// The synchronous data coordinator: the body stage collects the whole body into a memory block (at
// most 1 MiB unless a Content-Length frames it), and an IHttpDataListener hears the outcome with
// the head and the block. The overall time-out bounds the whole exchange, body included. Shares the
// block with its body stage; points at the listener, which must outlive the exchange. Owned by a
// shared pointer; scheduler thread only.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jhttp/IHttpDataListener.h"
#include "sockets/jhttp/JHttpDataCoordinatorBase.h"

namespace sockets::jhttp {

class JHttpDataCoordinatorSyncBase : public JHttpDataCoordinatorBase {
public:
    // body is the block the body stage fills.
    JHttpDataCoordinatorSyncBase(JHttpPreDataStageBasePtr preDataStage, JHttpStageReadBodyBasePtr bodyStage,
                                 std::shared_ptr<QDMemBlock> body);

    // Told the outcome; raw, not owned.
    void setDataListener(IHttpDataListener* listener) { dataListener_ = listener; }

protected:
    void _notifyCompleted() override;
    void _notifyFailed(const QDResult& result) override;
    void _notifyCancelled() override;

private:
    std::shared_ptr<QDMemBlock> body_;           // shared with the body stage; never empty
    IHttpDataListener* dataListener_ = nullptr;  // not owned; may be null
};

}  // namespace sockets::jhttp
