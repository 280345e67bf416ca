/*
 * Drains the calling thread's OpenSSL error queue into text lines appended to a copy of a result.
 * checkOpensslReturn wraps this for calls that answer 1 on success.
 */
#include "qdrt/crypto/OpensslErrors.h"

#include <openssl/err.h>

namespace kelcrypto {
namespace openssl {

namespace {

// Room for one error's message text, terminator included.
constexpr size_t kMessageBufferBytes = 1000;

}  // namespace

QDResult appendOpensslErrors(const QDResult& result) {
    QDResult copy(result);
    if (copy.getCode() == QDError::eNoError) {
        return copy;
    }
    const char* file = nullptr;
    int line = 0;
    const char* data = nullptr;
    int flags = 0;
    unsigned long code;
    // Each call removes the oldest queued error, and 0 means the queue is empty. The message
    // buffer is pre-terminated and is given one byte less than its size.
    while ((code = ERR_get_error_all(&file, &line, nullptr, &data, &flags)) != 0) {
        char message[kMessageBufferBytes];
        message[0] = '\0';
        ERR_error_string_n(code, message, kMessageBufferBytes - 1);
        const char* where = file != nullptr ? file : "";
        // Data text is shown only when OpenSSL marks it as a string.
        if (data != nullptr && (flags & ERR_TXT_STRING) != 0) {
            (void)copy.appendText("OpenSSL error code %lx in %s line %d : Error data <%s> : Message <%s>",
                                  code, where, line, data, message);
        } else {
            (void)copy.appendText("OpenSSL error code %lx in %s line %d : %s", code, where, line, message);
        }
    }
    return copy;
}

QDResult checkOpensslReturn(int rc) {
    if (rc == 1) {
        return QDError::eNoError;
    }
    return appendOpensslErrors(QDError::eSomeError);
}

}  // namespace openssl
}  // namespace kelcrypto
