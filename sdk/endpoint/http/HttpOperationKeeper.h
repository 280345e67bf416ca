// Keeps what runs a started operation once the host has let go of its own object, until the operation
// has ended and its handler has heard the outcome: a released request's handle parks the session
// layer's request here, and an authoriser let go of during a revoke parks its internal authoriser,
// which runs the revoke; the handler's adapter lets it go after the host's final callback. So a host may
// start an operation, let go at once and still hear the one outcome. Shared by the object that parks
// and the handler's adapter; any thread.
#pragma once

#include <memory>
#include <mutex>

namespace endpoint::http {

class HttpOperationKeeper {
public:
    // Keeps runner until end; nothing once the end has come.
    void keep(std::shared_ptr<void> runner);
    // The operation has ended: what was kept, for the caller to let go once its call is over.
    std::shared_ptr<void> end();

private:
    std::mutex mutex_;
    std::shared_ptr<void> runner_;  // parked by keep; guarded by mutex_
    bool ended_ = false;            // guarded by mutex_
};

}  // namespace endpoint::http
