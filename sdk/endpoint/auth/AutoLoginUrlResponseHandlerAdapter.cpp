#include "endpoint/auth/AutoLoginUrlResponseHandlerAdapter.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/json/QDJsonParser.h"
#include "qdrt/json/QDJsonValue.h"
#include "qdrt/strings/QDString.h"

namespace endpoint::auth {

QDResult AutoLoginUrlResponseHandlerAdapter::handleResponseBody(const void* body, size_t size) {
    const char* const bodyData = static_cast<const char*>(body);
    QD_CHECK_PARAMETER(bodyData != __null);
    const size_t bodySize = size;
    QD_CHECK_PARAMETER(bodySize > 0);
    // A body that does not parse leaves the value empty, which then lacks the member.
    QDJsonValue answer;
    static_cast<void>(QDJsonParser::parse(bodyData, bodySize, answer));
    // The address signs its opener in: a secret of the host's, wiped here once handed over.
    QDString url;
    url.setSecure(true);
    const QDResult read = answer.getMember("url", url);
    answer.wipeStrings();
    QD_RETURN_IF_ERROR(read);
    handler_->onAutoLoginUrlReceived(targetUrl_.c_str(), url.c_str());
    return QDError::eNoError;
}

QDResult AutoLoginUrlResponseHandlerAdapter::handleFailure(vantor::types::IResult* result) {
    handler_->onAutoLoginUrlFailure(targetUrl_.c_str(), result);
    return QDError::eNoError;
}

}  // namespace endpoint::auth
