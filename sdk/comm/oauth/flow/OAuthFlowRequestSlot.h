// The token request a flow runs and the flow's cancelled flag, under the flow's mutex ("Thread
// Mutex", recursive). The flows differ in when they let go of the mutex: the refresh and revoke
// flows hold it across creating and sending, and across cancelling, their request; the password
// flow never holds it while it calls out. Owned by its flow; any thread.
#pragma once

#include <functional>

#include "comm/oauth/flow/IOAuthRequest.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/threads/QDThreadMutex.h"

namespace comm::http::auth {

class OAuthFlowRequestSlot {
public:
    // The flow's mutex, for state of its own that it guards with the slot's.
    QDThreadMutex& mutex() { return _mutex; }

    // Clears the cancelled flag (a flow's start).
    void restart();
    bool isCancelled();
    // Holding the mutex throughout: clears the flag, creates the request, keeps it and sends it. A
    // failure of either step is handed up and leaves no request.
    QDResult startHeld(const std::function<QDResult(IOAuthRequestPtr&)>& create);
    // Keeps a request sent without the mutex; when the flow was cancelled meanwhile, cancels it at once.
    void adopt(const IOAuthRequestPtr& request);
    // The first call sets the flag and cancels the running request: with the mutex held (held true),
    // or after letting it go. Later calls do nothing.
    void cancel(bool held);
    // An outcome arrived: drops the request; true when it is to be reported (not cancelled).
    bool finish();

private:
    QDThreadMutex _mutex;
    IOAuthRequestPtr _request;  // the running request; empty when none
    bool _cancelled = false;    // final once set, until a start clears it
};

}  // namespace comm::http::auth
