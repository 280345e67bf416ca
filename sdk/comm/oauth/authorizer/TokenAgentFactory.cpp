/*
 * Turns a JSON token response into an agent. It reads "access_token" as a secure text and rejects
 * it if any byte is a control byte, then maps "token_type" without regard to letter case onto the
 * scheme "Bearer" or "User". It then builds a BearerTokenAgent from the scheme, the token, the
 * listener and the whole response. Every refusal is eBadProtocol and returns before agent is
 * touched, and authMakeShared assigns agent only on success, so agent keeps its prior value on any
 * failure.
 */
#include "comm/oauth/authorizer/TokenAgentFactory.h"

#include "comm/oauth/authorizer/BearerTokenAgent.h"
#include "comm/oauth/config/AuthMakeShared.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/json/QDJsonValue.h"

namespace comm::http::auth {

namespace {

// Walks getLength() bytes rather than stopping at a terminator, and flags below 0x20 or 0x7f; for
// "at\r\nX-Injected: 1" it stops at the carriage return.
bool hasControlByte(const QDString& text) {
    const char* bytes = text.c_str();
    for (uint64_t index = 0; index < text.getLength(); ++index) {
        // The unsigned cast keeps bytes of 0x80 and above from turning negative and passing the
        // below-0x20 test, so multi-byte UTF-8 text is accepted.
        const auto byte = static_cast<unsigned char>(bytes[index]);
        if (byte < 0x20 || byte == 0x7f) {
            return true;
        }
    }
    return false;
}

// Compares whole strings (npos), so "" or "Bearerx" differ from "Bearer" and fall to the
// unsupported branch.
bool isTokenTypeNoCase(const QDString& text, const char* other) {
    return text.compareNoCase(other, QDString::npos).getCode() == QDStatus::eEqualTo;
}

}  // namespace

QDResult TokenAgentFactory::createTokenAgent(const QDJsonValue& tokenResponse,
                                             const std::weak_ptr<ITokenAgentListener>& listener,
                                             IHttpAuthTokenAgentPtr& agent) {
    QDString accessToken;
    accessToken.setSecure(true);
    const QDResult tokenRead = tokenResponse.getMember("access_token", accessToken);
    if (tokenRead._isQDResultError()) {
        // The read failure is kept as the cause; a missing member and a non-string one such as 7
        // both end here.
        return QDResult(tokenRead, QDError::eBadProtocol, "Missing access token", QD_LOCATION);
    }
    // Set again after the read so the flag holds on whatever text getMember left in accessToken;
    // the test checks that the agent's token is secure.
    accessToken.setSecure(true);
    if (hasControlByte(accessToken)) {
        return QDResult(QDError::eBadProtocol, "Invalid access token", QD_LOCATION);
    }
    QDString tokenType;
    const QDResult typeRead = tokenResponse.getMember("token_type", tokenType);
    if (typeRead._isQDResultError()) {
        return QDResult(typeRead, QDError::eBadProtocol, "Missing token type", QD_LOCATION);
    }
    // The scheme is spelled as this system writes it, whatever the server's letter case.
    const char* scheme = nullptr;
    if (isTokenTypeNoCase(tokenType, "Bearer")) {
        scheme = "Bearer";
    } else if (isTokenTypeNoCase(tokenType, "User")) {
        scheme = "User";
    } else {
        return QDResult(QDError::eBadProtocol, "Unsupported authorization scheme", QD_LOCATION);
    }
    // Passes on eNoMemory from authMakeShared, in which case agent is left unassigned.
    QD_RETURN_IF_ERROR(authMakeShared<BearerTokenAgent>(agent, scheme, accessToken, listener, tokenResponse));
    return QDError::eNoError;
}

}  // namespace comm::http::auth
