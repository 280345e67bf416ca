// The plain side of the callback controller that the agent calls from library threads: turns raw bytes
// and C texts into the controller's values. Shares the controller; safe on any thread.
#pragma once

#include <cstddef>
#include <memory>

#include "app/agent/ApiCallbackController.h"

namespace app::agent {

class ApiCallbackControllerAdapter {
public:
    explicit ApiCallbackControllerAdapter(std::shared_ptr<ApiCallbackController> controller);
    virtual ~ApiCallbackControllerAdapter();

    // The controller's receiveOAuthRequest with the address (NUL-terminated UTF-8).
    void receiveOAuthRequest(const char* address);
    // The controller's receiveResponse with a copy of size bytes at body, the code, the reason (null:
    // none) and the flag; the copy is wiped once the callback has run.
    void receiveResponse(const ResponseCallback& callback, const void* body, size_t size, int code,
                         const char* reason, bool silent);

private:
    std::shared_ptr<ApiCallbackController> controller_;  // never null
};

}  // namespace app::agent
