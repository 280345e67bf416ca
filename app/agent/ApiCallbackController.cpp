#include "app/agent/ApiCallbackController.h"

#include <utility>

#include "app/core/AppLog.h"

namespace app::agent {

namespace {

using core::AppLog;

// The address up to its query or fragment: the query of an authorisation address carries the sign-in's
// state, which only the library and the server are to see.
std::string withoutQuery(const std::string& address) {
    return address.substr(0, address.find_first_of("?#"));
}

}  // namespace

ApiCallbackController::ApiCallbackController(platform::mainloop::MainLoop& loop) : loop_(loop) {}

void ApiCallbackController::setOAuthCallback(OAuthCallback callback) {
    std::lock_guard<std::mutex> hold(lock_);
    oauthCallback_ = std::move(callback);
}

void ApiCallbackController::receiveOAuthRequest(const std::string& address) {
    AppLog::write("Start OAuth with: \"%s\"", withoutQuery(address).c_str());
    OAuthCallback callback;
    {
        std::lock_guard<std::mutex> hold(lock_);
        callback = oauthCallback_;
    }
    if (!callback) {
        AppLog::line("No receiver of sign-in requests; the request is dropped");
        return;
    }
    loop_.performAndWait([&callback, &address] { callback(address); });
}

void ApiCallbackController::receiveResponse(const ResponseCallback& callback, const std::string& data,
                                            int code, const std::optional<std::string>& message,
                                            bool silent) {
    api::VTRApiResponse response;
    response.setResponseFromData(data);
    response.returnCode = code;
    response.errorMessage = message;
    response.silent = silent;
    const std::string parsed =
        response.response() ? AppLog::maskSecrets(*response.response()) : std::string("(null)");
    AppLog::write("Received response:\nSuccessful: %s\nReturn Code: %d\nError message: %s\nResponse:\n%s",
                  response.isSuccessful() ? "Yes" : "No", code, AppLog::text(message), parsed.c_str());
    if (!callback) {
        return;
    }
    if (loop_.isMainThread()) {
        // The main thread is inside other work that made the request fail at once (sending it, or reporting
        // the sign-in's redirect while the browser waits for its answer): the callback runs after that
        // work, never nested in it, where an alert it shows would hold that work up.
        loop_.post([callback, response] { callback(response); });
        return;
    }
    loop_.performAndWait([&callback, &response] { callback(response); });
}

}  // namespace app::agent
