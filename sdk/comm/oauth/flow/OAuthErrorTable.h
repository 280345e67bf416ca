// The OAuth error codes of a token or revocation answer (RFC 6749 section 5.2), each with the
// library result it stands for. The table lives in OAuthErrorTable.cpp, one entry a line; every
// code not in it maps to 2020. Stateless; any thread.
#pragma once

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class OAuthErrorTable {
public:
    OAuthErrorTable() = delete;

    // The failure for an "error" value compared without case ("Authorization error: <code>" with
    // its result code, or 2020 "Unrecognized authorization error"), with the line "Authorization
    // error description: <description>" when the description is not empty, handed up with
    // "Error occurred".
    static QDResult failureFor(const QDString& error, const QDString& description);
};

}  // namespace comm::http::auth
