/*
 * Keeps one process-wide client identifier in a function-local static string, guarded by a
 * function-local static mutex, so both exist on first use whatever the order of static
 * initialisation.
 */
#include "endpoint/auth/ClientIdentity.h"

#include <mutex>

#include "qdrt/core/QDResultMacros.h"

namespace endpoint::auth {

namespace {

std::mutex& identityLock() {
    static std::mutex lock;
    return lock;
}

QDString& identity() {
    static QDString value;
    return value;
}

}  // namespace

QDResult ClientIdentity::set(const char* clientId) {
    std::lock_guard<std::mutex> guard(identityLock());
    // A failed assignment leaves the string as it was.
    QD_RETURN_IF_ERROR(identity().assign(clientId));
    return QDError::eNoError;
}

QDString ClientIdentity::get() {
    std::lock_guard<std::mutex> guard(identityLock());
    // Copied out while the lock is held, so a concurrent set never yields a half-replaced value.
    return identity();
}

}  // namespace endpoint::auth
