/*
 * Writes the single error-level line that callDroppingExceptions logs for a dropped call, naming
 * the caller's label and the reason.
 */
#include "sockets/jscheduler/JExceptionGuard.h"

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"

namespace sockets::jscheduler {

void logDroppedException(const char* what, const char* reason) {
    QDLogger::log(QDLogLevel::eError, nullptr, nullptr, "%s ended by an exception and was dropped: %s", what,
                  reason);
}

}  // namespace sockets::jscheduler
