/*
 * Answers a Basic proxy challenge. parseChallenge checks the scheme and keeps the quoted realm.
 * Once credentials arrive, the listener gets a secure "Basic " header built from the user and
 * password. Any later challenge is treated as a refusal of those credentials.
 */
#include "sockets/jinet/auth/JBasicAuthSession.h"

#include <cstdint>

#include "qdrt/codec/QDBase64.h"
#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/auth/JAuthFactoryBase.h"

namespace sockets::jinet {

namespace {

constexpr char kBasicScheme[] = "Basic";
constexpr char kUnspecifiedRealm[] = "unspecified realm";
constexpr char kRealm[] = "realm";
constexpr size_t kRealmLength = sizeof(kRealm) - 1;
// Just past "Basic ", where the parameters begin.
constexpr size_t kParameters = 6;

// The user-pass of RFC 7617 in UTF-8 and the header value made of it; every text secure.
QDResult headerValue(const JCredentials& credentials, QDString& value) {
    // The joined text holds the password in clear, so it is made secure before anything goes in;
    // the domain is never used.
    QDString userPass;
    userPass.setSecure(true);
    QD_RETURN_IF_ERROR(userPass.append(credentials.getUser()));
    QD_RETURN_IF_ERROR(userPass.append(":"));
    QD_RETURN_IF_ERROR(userPass.append(credentials.getPassword()));
    QDString encoded;
    encoded.setSecure(true);
    QD_RETURN_IF_ERROR(QDBase64::encode(encoded, reinterpret_cast<const uint8_t*>(userPass.c_str()),
                                        userPass.getLength(), 0));
    value.setSecure(true);
    QD_RETURN_IF_ERROR(value.assign("Basic "));
    QD_RETURN_IF_ERROR(value.append(encoded));
    return QDError::eNoError;
}

}  // namespace

QDResult JBasicAuthSession::parseChallenge(const QDString& challenge) {
    if (!JAuthFactoryBase::beginsWithScheme(challenge, kBasicScheme)) {
        return QDResult(QDError::eBadProtocol, "Basic auth not supported", QD_LOCATION);
    }
    // Set before the search so that a challenge without a usable realm never keeps an earlier one.
    // For "Basic realm="corp"", "realm" is at 6, the quote at 12 and the closing quote at 17, so
    // the realm is the 4 bytes from 13.
    realm_ = kUnspecifiedRealm;
    const size_t realm = challenge.find(kRealm, kParameters);
    if (realm == QDString::npos) {
        return QDError::eNoError;
    }
    const size_t open = challenge.find("\"", realm + kRealmLength);
    if (open == QDString::npos) {
        return QDError::eNoError;
    }
    const size_t close = challenge.find("\"", open + 1);
    // Adjacent quotes would give an empty realm, which is kept as the unspecified one. Escapes are
    // not read, so a backslash before a quote stays in the realm and that quote ends it.
    if (close == QDString::npos || close == open + 1) {
        return QDError::eNoError;
    }
    realm_ = challenge.substr(open + 1, close - open - 1);
    return QDError::eNoError;
}

const char* JBasicAuthSession::getSchemeName() const {
    return kBasicScheme;
}

void JBasicAuthSession::handleChallenge(const QDString&) {
    reportInvalidCredentials();
}

void JBasicAuthSession::handleCredentialsAcquired(const JCredentials& credentials) {
    QDString value;
    // A failure to build the header goes to onAuthFailed, and onAuthHeader is then never called.
    const QDResult made = headerValue(credentials, value);
    if (made._isQDResultError()) {
        listener().onAuthFailed(QD_ERROR_RETURNED(made));
        return;
    }
    listener().onAuthHeader(value);
}

}  // namespace sockets::jinet
