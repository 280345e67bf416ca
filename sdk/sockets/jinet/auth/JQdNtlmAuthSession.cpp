/*
 * Drives a client-side NTLM exchange over a proxy's header values. handleCredentialsAcquired must
 * run first: it makes client_ from the stored user, password and domain, and sends the first
 * message. handleChallenge then checks the scheme, decodes the Base64 message and passes it to the
 * same client. sendNextMessage is the one path to the listener's onAuthHeader: it asks client_ for
 * the next message, encodes it and reports it. challengeAnswered_ is shared between the two
 * handlers and stops a second CHALLENGE from being answered.
 */
#include "sockets/jinet/auth/JQdNtlmAuthSession.h"

#include <cctype>
#include <cstring>

#include "qdrt/codec/QDBase64.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/QDNtlmClientFactory.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/auth/JAuthFactoryBase.h"

namespace sockets::jinet {

namespace {

constexpr char kNtlmScheme[] = "NTLM";
// sizeof counts the terminating NUL, so this is 5 - 1 = 4, and kMessage is 5.
constexpr size_t kSchemeLength = sizeof(kNtlmScheme) - 1;
// "NTLM" and the one character that separates the message.
constexpr size_t kMessage = kSchemeLength + 1;

}  // namespace

QDResult JQdNtlmAuthSession::parseChallenge(const QDString&) {
    return QDError::eNoError;
}

const char* JQdNtlmAuthSession::getSchemeName() const {
    return kNtlmScheme;
}

void JQdNtlmAuthSession::handleChallenge(const QDString& value) {
    // Index 4 is the character just after the scheme name. For "NTLMx ..." it is 'x' and the
    // session aborts, which a prefix check alone would not catch. A value of just "NTLM" passes on
    // to the length check, as the tests expect.
    const char separator = value.charAt(kSchemeLength);
    if (!JAuthFactoryBase::beginsWithScheme(value, kNtlmScheme) ||
        (separator != '\0' && std::isspace(static_cast<unsigned char>(separator)) == 0)) {
        // Only the first four characters are logged, so "Negotiate abc" shows as "Nego".
        QDLogger::log(
            QDLogLevel::eError, nullptr, nullptr,
            "Mismatch between auth factory and auth session schemes: expected=\"%s\" received=\"%s\"",
            kNtlmScheme, value.left(kSchemeLength).c_str());
        listener().onAuthAborted();
        return;
    }
    // Coming after the scheme check, this means only an NTLM value with no message is taken as
    // refused credentials. For example, "NTLM" (length 4) and "NTLM " (length 5) are both at most
    // 5.
    if (value.getLength() <= kMessage) {
        reportInvalidCredentials();
        return;
    }
    // This check runs before decoding, so a second CHALLENGE fails even if it is well formed.
    if (challengeAnswered_) {
        listener().onAuthFailed(QDResult(QDNetworkError::eAuthError, "NTLM session error", QD_LOCATION));
        return;
    }
    QDMemBlock challenge;
    // Decoding starts right after "NTLM" and its one separator; the decoder passes over any extra
    // blanks.
    QDResult decoded = QDBase64::decode(challenge, value.c_str() + kMessage);
    if (decoded._isQDResultError()) {
        // The code becomes eAuthError while the decoder's own text is kept and this text is added
        // to it.
        decoded.setCode(QDNetworkError::eAuthError);
        decoded.appendText("Failed to base64-decode the authentication challenge");
        listener().onAuthFailed(decoded);
        return;
    }
    sendNextMessage(challenge);
}

void JQdNtlmAuthSession::handleCredentialsAcquired(const JCredentials& credentials) {
    const QDResult created = kelcrypto::openssl::QDNtlmClientFactory::create(
        credentials.getUser(), credentials.getPassword(), credentials.getDomain(), client_);
    if (created._isQDResultError()) {
        listener().onAuthFailed(created);
        return;
    }
    // The strongest responses whatever the CHALLENGE asks for: NTLMv2 is the client's default, and
    // chosen here on purpose.
    const QDResult strongest = client_->setUseNtlmV2(true);
    // A failure here is only logged; the exchange goes on with whatever the client chose.
    if (strongest._isQDResultError()) {
        strongest.logWarning("NTLMv2 could not be chosen");
    }
    sendNextMessage(QDMemBlock());
}

void JQdNtlmAuthSession::sendNextMessage(const QDMemBlock& input) {
    // This happens when a challenge arrives before handleCredentialsAcquired has made the client.
    // The listener hears nothing, so the session's earlier outcome stands.
    if (client_ == nullptr) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr,
                      "NTLM challenge before the credentials; passed over");
        return;
    }
    // The AUTHENTICATE message is derived from the password: it is wiped like the password.
    QDMemBlock output;
    output.setSecure(true);
    bool hasOutput = false;
    // Errors from the client reach the listener with their own code unchanged, unlike the decode
    // and encode failures.
    const QDResult next = client_->nextMessage(input, output, &hasOutput);
    if (next._isQDResultError()) {
        listener().onAuthFailed(next);
        return;
    }
    // Each step must put a header on the wire, so a step that yields no message ends the exchange.
    if (!hasOutput) {
        listener().onAuthFailed(QDResult(QDNetworkError::eAuthError, "NTLM session error", QD_LOCATION));
        return;
    }
    // The NEGOTIATE step has empty input and leaves this false, so the first CHALLENGE is still
    // accepted. It is set before encoding, so a failed encode also blocks a second answer.
    challengeAnswered_ = input.getSize() != 0;
    QDString encoded;
    encoded.setSecure(true);
    QDResult coded = QDBase64::encode(encoded, output.getData(), output.getSize(), 0);
    if (coded._isQDResultError()) {
        coded.setCode(QDNetworkError::eAuthError);
        coded.appendText("Failed to base64-encode authentication response");
        listener().onAuthFailed(coded);
        return;
    }
    // Secure, since encoded is.
    listener().onAuthHeader(QDString(kNtlmScheme) + " " + encoded);
}

}  // namespace sockets::jinet
