/*
 * Formats the trace text once, in the constructor, and logs it at debug level with ">>> " in front
 * there and "<<< " in front in the destructor.
 */
#include "sockets/linksec/stream/openssl/CScopeTrace.h"

#include <cstdarg>
#include <cstdio>

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"

namespace linksec::stream::openssl {

CScopeTrace::CScopeTrace(const char* format, ...) {
    // Keeps the text empty even if vsnprintf writes nothing.
    text_[0] = '\0';
    va_list args;
    va_start(args, format);
    (void)std::vsnprintf(text_, sizeof(text_), format, args);
    va_end(args);
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, ">>> %s", text_);
}

CScopeTrace::~CScopeTrace() {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "<<< %s", text_);
}

}  // namespace linksec::stream::openssl
