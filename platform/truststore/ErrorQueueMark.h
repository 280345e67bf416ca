// Keeps the calling thread's OpenSSL error queue as the caller left it while this layer works: its
// failures are answered with statuses, and stale entries would otherwise end up in the caller's next
// OpenSSL error text. Internal to the trust store layer.
#pragma once

#include <openssl/err.h>

namespace platform::truststore {

class ErrorQueueMark {
public:
    ErrorQueueMark() { ERR_set_mark(); }
    ~ErrorQueueMark() { ERR_pop_to_mark(); }
    ErrorQueueMark(const ErrorQueueMark&) = delete;
    ErrorQueueMark& operator=(const ErrorQueueMark&) = delete;
};

}  // namespace platform::truststore
