#include "endpoint/http/HttpRedirectCallbackAdapter.h"

#include <string>

namespace endpoint::http {

HttpRedirectCallbackAdapter::HttpRedirectCallbackAdapter(vantor::http::IHttpRedirectCallback* callback)
    : callback_(callback) {}

QDResult HttpRedirectCallbackAdapter::shouldFollowRedirect(uint32_t status, const QDString& location) {
    const std::string text = location.toStdString();
    if (callback_->shouldFollowRedirect(static_cast<uint16_t>(status), text.c_str())) {
        return QDError::eNoError;
    }
    return QDError::eNotReady;
}

}  // namespace endpoint::http
