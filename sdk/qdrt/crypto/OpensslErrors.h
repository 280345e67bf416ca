#pragma once

// Turns the calling thread's OpenSSL error queue into lines of a QDResult. The queue is per thread:
// call these on the thread whose OpenSSL call failed, before any other OpenSSL call on it.

#include "qdrt/core/QDResult.h"

namespace kelcrypto {
namespace openssl {

// A copy of result. For an error result (any code but 2000) every queued OpenSSL error, oldest first,
// becomes one appended line, and the queue ends empty; a 2000 result leaves the queue untouched.
QDResult appendOpensslErrors(const QDResult& result);

// The result of an OpenSSL call that answers 1 on success: 2000 for 1; otherwise 2001 carrying the
// calling thread's OpenSSL errors.
QDResult checkOpensslReturn(int rc);

}  // namespace openssl
}  // namespace kelcrypto
