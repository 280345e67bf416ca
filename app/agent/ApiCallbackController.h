// Moves the agent's callbacks onto the main thread: a sign-in request to the sign-in callback, and each
// response, wrapped in a VTRApiResponse, to the callback of the request it answers. The calling thread
// waits until the main thread has run the callback (a sign-in request at once when it is the main thread),
// so callbacks run one at a time, in the order they arrive; a response that arrives on the main thread
// itself runs once the main thread is done with what it is doing. Holds the main loop, which must outlive
// it; safe on any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "app/api/VTRApiResponse.h"
#include "platform/mainloop/MainLoop.h"

namespace app::agent {

// Receives one request's response on the main thread. A callable holds its target strongly.
using ResponseCallback = std::function<void(const api::VTRApiResponse& response)>;
// Receives the authorisation address of a sign-in on the main thread, to show it in the sign-in view.
using OAuthCallback = std::function<void(const std::string& address)>;

class ApiCallbackController {
public:
    explicit ApiCallbackController(platform::mainloop::MainLoop& loop);

    // The receiver of every sign-in request from now on; an empty one drops them.
    void setOAuthCallback(OAuthCallback callback);

    // Logs the address without its query (it carries the sign-in's state), then runs the sign-in
    // callback with it on the main thread and returns after it ran. Without a callback, or once the
    // main loop has ended, the request is logged and dropped.
    void receiveOAuthRequest(const std::string& address);

    // Builds the response from the body (JSON), the code (HTTP status or library code), the message
    // and the silent flag, logs it with its secret fields masked, then runs callback with it on the
    // main thread and returns after it ran; called on the main thread, posts it there and returns. An
    // empty callback drops the response after the log line.
    void receiveResponse(const ResponseCallback& callback, const std::string& data, int code,
                         const std::optional<std::string>& message, bool silent);

private:
    platform::mainloop::MainLoop& loop_;  // raw, not owned

    std::mutex lock_;              // guards oauthCallback_
    OAuthCallback oauthCallback_;  // empty until set
};

}  // namespace app::agent
