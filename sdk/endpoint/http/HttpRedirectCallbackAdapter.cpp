/*
 * Passes the session layer's redirect question to the host's callback through the host-call door
 * taken when the adapter was made, and maps the host's yes or no to eNoError (follow) or
 * eNotReady.
 */
#include "endpoint/http/HttpRedirectCallbackAdapter.h"
#include "endpoint/sdk/api/HostCalls.h"

#include <string>

namespace endpoint::http {

HttpRedirectCallbackAdapter::HttpRedirectCallbackAdapter(vantor::http::IHttpRedirectCallback* callback)
    : callback_(callback) {}

QDResult HttpRedirectCallbackAdapter::shouldFollowRedirect(uint32_t status, const QDString& location) {
    const std::string text = location.toStdString();
    bool follow = false;
    // Once the library has stopped, nobody is asked and nothing is followed.
    sdk::api::HostCalls::runThrough(door_, [&] {
        // The cast keeps the low 16 bits, so a status of 0x10000 + 307 reaches the host as 307.
        follow = callback_->shouldFollowRedirect(static_cast<uint16_t>(status), text.c_str());
    });
    return follow ? QDResult(QDError::eNoError) : QDResult(QDError::eNotReady);
}

}  // namespace endpoint::http
