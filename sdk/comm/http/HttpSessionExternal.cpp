/*
 * Forwards each setting, the cookie lookup and the end of one handle to its HttpSession, passing a
 * failure up unchanged and answering eNoError otherwise. Both the destructor and shutdown call
 * HttpSession::shutdown, whose repeats return at once, so an explicit shutdown followed by the
 * release of the last handle does the work once.
 */
#include "comm/http/HttpSessionExternal.h"

#include <utility>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http {

// Only checks the pointer: the session is expected to be started already, as makeSession does
// before wrapping it.
HttpSessionExternal::HttpSessionExternal(HttpSessionPtr session) : session_(std::move(session)) {
    QD_REQUIRE(session_ != nullptr);
}

HttpSessionExternal::~HttpSessionExternal() {
    // Runs on whichever thread drops the last handle, so the session's waits for its scheduler
    // work happen there.
    session_->shutdown();
}

QDResult HttpSessionExternal::setServerIdleTimeout(uint32_t seconds) {
    QD_RETURN_IF_ERROR(session_->setServerIdleTimeout(seconds));
    return QDError::eNoError;
}

QDResult HttpSessionExternal::getServerIdleTimeout(uint32_t& seconds) {
    QD_RETURN_IF_ERROR(session_->getServerIdleTimeout(seconds));
    return QDError::eNoError;
}

QDResult HttpSessionExternal::setBandwidthProvider(const bandwidthapi::IGrantProviderPtr& provider,
                                                   uint32_t commonParam, uint32_t receiveParam,
                                                   uint32_t sendParam) {
    QD_RETURN_IF_ERROR(session_->setBandwidthProvider(provider, commonParam, receiveParam, sendParam));
    return QDError::eNoError;
}

QDResult HttpSessionExternal::getCookies(const QDString& host, const QDString& path, bool fromHttp,
                                         bool secure, QDString& cookies) {
    QD_RETURN_IF_ERROR(session_->getCookies(host, path, fromHttp, secure, cookies));
    return QDError::eNoError;
}

QDResult HttpSessionExternal::shutdown() {
    // The session's shutdown returns nothing, so there is no failure to pass up.
    session_->shutdown();
    return QDError::eNoError;
}

}  // namespace comm::http
