/*
 * Maps a failed connection's code, index and by-name flag to a binder action. It checks for
 * authentication first, so an authentication failure on a literal-address spec still re-acquires
 * as an authentication failure. Each branch logs at debug level.
 */
#include "sockets/jinet/connect/JBinderFailureRule.h"

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"

namespace sockets::jinet {

EBinderFailureAction decideBinderFailure(const char* function, QDResultCode code, int32_t index,
                                         bool byName) {
    if (index >= 0 && code == QDNetworkError::eAuthError) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: authentication failure", function);
        return EBinderFailureAction::kReacquireAfterAuthFailure;
    }
    // Index -1, the whole run, never re-acquires; it always falls through to a report.
    if (index >= 0 && !byName) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: possible no-DNS failure", function);
        return EBinderFailureAction::kReacquireAfterResolve;
    }
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: connect failure, code=%u", function,
                  static_cast<unsigned>(code));
    return EBinderFailureAction::kReport;
}

}  // namespace sockets::jinet
