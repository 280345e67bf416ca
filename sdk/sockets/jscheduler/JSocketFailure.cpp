#include "sockets/jscheduler/JSocketFailure.h"

#include <cstring>

#include "qdrt/core/QDSourceLocation.h"

namespace sockets::jscheduler {

namespace {

// Longer than any text the C library has for an error number.
constexpr size_t kErrorTextSize = 256;

}  // namespace

QDString socketErrorText(int error) {
    char buffer[kErrorTextSize] = "";
    // The GNU form: the text may be a static one rather than the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return QDString(text != nullptr ? text : "");
}

QDResult socketFailure(QDResultCode code, const char* message, const char* file, uint32_t line,
                       const char* function) {
    return QDResult(code, "%s in %s", message, qdFormatSourceLocation(function, file, line).c_str());
}

QDResult socketSystemFailure(QDResultCode code, const char* prefix, int error, const char* file,
                             uint32_t line, const char* function) {
    const QDString text = socketErrorText(error);
    QDString message;
    // Short texts and numbers: formatting them cannot fail.
    if (prefix != nullptr) {
        static_cast<void>(message.format("%s [%s, err=%d]", prefix, text.c_str(), error));
    } else {
        static_cast<void>(message.format("%s, err=%d", text.c_str(), error));
    }
    return socketFailure(code, message.c_str(), file, line, function);
}

}  // namespace sockets::jscheduler
