// Keeps a sent request running once the host has let go of its handle without aborting it, until the
// request has ended: the handle parks the session layer's request here as it goes, and the response
// adapter lets it go once the handler has heard the final callback. So a host may send, release the
// handle at once and still hear the one outcome. An authoriser let go of during a revoke parks its
// internal authoriser, which runs the revoke, the same way until the revoke handler has heard. Shared
// by the handle and the response adapter; any thread.
#pragma once

#include <memory>
#include <mutex>

namespace endpoint::http {

class HttpRequestKeeper {
public:
    // Keeps request until end; nothing once the end has come.
    void keep(std::shared_ptr<void> request);
    // The request has ended: what was kept, for the caller to let go once its call is over.
    std::shared_ptr<void> end();

private:
    std::mutex mutex_;
    std::shared_ptr<void> request_;  // parked by the handle; guarded by mutex_
    bool ended_ = false;             // guarded by mutex_
};

}  // namespace endpoint::http
