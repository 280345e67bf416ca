/*
 * Locks the given mutex for the hold's lifetime and unlocks it on destruction. Each result goes to
 * reportFailure, which logs a warning with the code's number and name for anything but eNoError.
 */
#include "endpoint/sdk/api/RuntimeLockHold.h"

#include "qdrt/core/QDResultCodeName.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"

namespace endpoint::sdk::api {

RuntimeLockHold::RuntimeLockHold(QDMutex& mutex) : mutex_(mutex) {
    reportFailure("lock", mutex_.lock());
}

RuntimeLockHold::~RuntimeLockHold() {
    reportFailure("unlock", mutex_.unlock());
}

void RuntimeLockHold::reportFailure(const char* operation, QDResultCode code) {
    if (code != QDError::eNoError) {
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr, "Runtime lock %s failed: %u (%s)", operation,
                      static_cast<unsigned>(code), qdResultCodeName(code));
    }
}

}  // namespace endpoint::sdk::api
