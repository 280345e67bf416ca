#include "qdrt/crypto/LibraryMgr.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/OpensslErrors.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/threads/QDThreadMutex.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace kelcrypto {
namespace openssl {

namespace {

// The version text handed out by getVersion is cut to this many characters.
constexpr size_t kVersionTextChars = 20;

// The process-wide manager and the guard that serialises its creation. The registry itself is never
// destroyed, so the guard outlives every static object that might still ask for the manager at exit.
struct Registry {
    QDThreadMutex guard;
    std::shared_ptr<LibraryMgr> instance;  // empty until the first request, and again after exit
    bool released = false;                 // the exit handler has let the instance go
};

void releaseInstanceAtExit();

Registry& registry() {
    static Registry* const theRegistry = [] {
        auto* made = new Registry();
        std::atexit(releaseInstanceAtExit);
        return made;
    }();
    return *theRegistry;
}

// Lets the process-wide reference go; the manager is taken down when its last holder lets go.
void releaseInstanceAtExit() {
    std::shared_ptr<LibraryMgr> released;
    {
        QDMutexLock lock(registry().guard);
        released = std::move(registry().instance);
        registry().released = true;
    }
}

}  // namespace

LibraryMgr::~LibraryMgr() {
    QDResult cleaned = _shutdownAndCleanup();
    if (cleaned.getCode() != QDError::eNoError) {
        cleaned.logError("Error shutting down and cleaning up the openssl library.");
    }
}

std::shared_ptr<ILibraryMgr> LibraryMgr::getInstance() {
    Registry& shared = registry();
    QDMutexLock lock(shared.guard);
    if (shared.instance == nullptr) {
        std::shared_ptr<LibraryMgr> made(new LibraryMgr());
        if (shared.released) {
            // Too late in the process to start anything: answer a manager that refuses every service.
            made->_cleanedUp = true;
            return made;
        }
        shared.instance = made;
        QDResult started = made->_initializeAndStart();
        if (started.getCode() != QDError::eNoError) {
            started.logError("OpenSSL LibraryMgr initialization failed.");
            std::abort();
        }
    }
    return shared.instance;
}

QDResult LibraryMgr::getVersion(QDString& version) {
    const char* text = OpenSSL_version(OPENSSL_VERSION);
    size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length == 0) {
        return QD_ERROR_RETURNED(QDError::eVerifyFailed);
    }
    QD_RETURN_IF_ERROR(version.assign(text, length < kVersionTextChars ? length : kVersionTextChars));
    return QDError::eNoError;
}

bool LibraryMgr::isStarted() const {
    return _started && !_cleanedUp;
}

QDResult LibraryMgr::_initializeAndStart() {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s",
                  "QDResult kelcrypto::openssl::LibraryMgr::_initializeAndStart()");
    if (_started || _cleanedUp) {
        return QDError::eNoError;
    }
    // OpenSSL 3 guards its shared state itself: no lock table or locking callback to install.
    QD_RETURN_IF_ERROR(checkOpensslReturn(OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr)));
    _started = true;
    return QDError::eNoError;
}

QDResult LibraryMgr::_shutdownAndCleanup() {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s",
                  "QDResult kelcrypto::openssl::LibraryMgr::_shutdownAndCleanup()");
    if (!_started || _cleanedUp) {
        return QDError::eNoError;
    }
    // OpenSSL frees its error strings itself at exit, and OPENSSL_cleanup is never called: it cannot be
    // undone and would pull the library from under the host.
    _cleanedUp = true;
    return QDError::eNoError;
}

std::shared_ptr<LibraryMgr> LibraryMgr::_exchangeInstanceForTesting(std::shared_ptr<LibraryMgr> replacement) {
    Registry& shared = registry();
    QDMutexLock lock(shared.guard);
    std::swap(shared.instance, replacement);
    return replacement;
}

}  // namespace openssl
}  // namespace kelcrypto
