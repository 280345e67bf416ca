// Test access to the OpenSSL library manager: separate managers to walk through the state machine,
// and a scope in which the process-wide manager is one that is not started, so that tests can see
// how the services refuse to work. Header-only: it is for test programs, never for the library.
#pragma once

#include <memory>
#include <utility>

#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/LibraryMgr.h"

namespace kelcrypto {
namespace openssl {

class LibraryMgrTestPeer {
public:
    // A manager of its own, created and not started.
    static std::shared_ptr<LibraryMgr> makeManager() { return std::shared_ptr<LibraryMgr>(new LibraryMgr()); }

    static QDResult initializeAndStart(LibraryMgr& manager) { return manager._initializeAndStart(); }
    static QDResult shutdownAndCleanup(LibraryMgr& manager) { return manager._shutdownAndCleanup(); }

    // While it lives, getInstance answers a manager that was started and cleaned up; the real one is
    // put back when it ends. Not for use while other threads ask for the manager.
    class ScopedStoppedManager {
    public:
        ScopedStoppedManager() {
            std::shared_ptr<LibraryMgr> stopped = makeManager();
            (void)initializeAndStart(*stopped);
            (void)shutdownAndCleanup(*stopped);
            _saved = LibraryMgr::_exchangeInstanceForTesting(std::move(stopped));
        }
        ~ScopedStoppedManager() { (void)LibraryMgr::_exchangeInstanceForTesting(std::move(_saved)); }
        ScopedStoppedManager(const ScopedStoppedManager&) = delete;
        ScopedStoppedManager& operator=(const ScopedStoppedManager&) = delete;

    private:
        std::shared_ptr<LibraryMgr> _saved;  // the process-wide manager, put back at the end
    };
};

}  // namespace openssl
}  // namespace kelcrypto
