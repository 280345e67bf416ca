/*
 * Maps an OAuth error value from a token or revocation answer to a library failure. It searches a
 * fixed table in order, falls back to one unrecognized entry, then adds the description and a
 * wrapping line.
 */
#include "comm/oauth/flow/OAuthErrorTable.h"

#include <cstdint>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http::auth {

namespace {

struct OAuthError {
    const char* error;  // the code as RFC 6749 spells it
    QDResultCode code;
    const char* text;
};

// Codes 2003-2018 of the general range and 4005 of the network range.
constexpr OAuthError kErrors[] = {
    {"invalid_request", QDError::eBadFormat, "Authorization error: invalid_request"},
    {"invalid_client", QDNetworkError::eAuthError, "Authorization error: invalid_client"},
    {"invalid_grant", QDError::eBadHandle, "Authorization error: invalid_grant"},
    {"unauthorized_client", QDError::eNoAccess, "Authorization error: unauthorized_client"},
    {"unsupported_grant_type", QDError::eNotImplemented, "Authorization error: unsupported_grant_type"},
    {"invalid_scope", QDError::eBadParameter, "Authorization error: invalid_scope"},
};

constexpr OAuthError kUnrecognized = {"", QDError::eUnexpected, "Unrecognized authorization error"};

// Compares without case in table order, so "Invalid_Grant" finds the invalid_grant row. The
// fallback is returned only when no row matched, so its own error field is never compared.
const OAuthError& find(const QDString& error) {
    for (const OAuthError& entry : kErrors) {
        if (error.icompare(entry.error) == 0) {
            return entry;
        }
    }
    return kUnrecognized;
}

}  // namespace

// Example: ("invalid_scope", "bad") gives the eBadParameter failure "Authorization error:
// invalid_scope" with the line "Authorization error description: bad", wrapped in "Error
// occurred". The result of the append itself is discarded.
QDResult OAuthErrorTable::failureFor(const QDString& error, const QDString& description) {
    const OAuthError& entry = find(error);
    QDResult failure(entry.code, entry.text, QD_LOCATION);
    if (description.isEmpty() != QDStatus::eYes) {
        static_cast<void>(failure.appendText("Authorization error description: %s", description.c_str()));
    }
    return QDResult(failure, "Error occurred", QD_LOCATION);
}

}  // namespace comm::http::auth
