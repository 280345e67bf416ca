#pragma once

// The process-wide owner of the OpenSSL set-up. OpenSSL 3 locks internally, so there is no lock table
// to install: starting means initialising libcrypto once (error strings included), and the manager's
// state machine (created, started, cleaned up) tells every service whether it may use the library.
// Every service that rests on OpenSSL takes the manager with getInstance when it is made, keeps it for
// its whole life and tests isStarted before each operation. The library is never shut down
// (OPENSSL_cleanup cannot be undone, and the host may use OpenSSL too); cleaning up only ends this
// manager's permission. Thread-safe.

#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/ILibraryMgr.h"

#include <memory>

class QDString;

namespace kelcrypto {
namespace openssl {

class LibraryMgrTestPeer;

class LibraryMgr : public ILibraryMgr {
public:
    // The one manager, created and started by the first call; every later call returns the same one.
    // Never empty: a failed start is logged and ends the process. Once the process-wide reference has
    // been released at exit, later calls get a manager that is not started.
    static std::shared_ptr<ILibraryMgr> getInstance();

    // OpenSSL's version text, at most its first 20 characters; 2022 when the text is empty.
    static QDResult getVersion(QDString& version);

    ~LibraryMgr() override;
    LibraryMgr(const LibraryMgr&) = delete;
    LibraryMgr& operator=(const LibraryMgr&) = delete;

    // Started and not cleaned up.
    bool isStarted() const override;

private:
    friend class LibraryMgrTestPeer;

    LibraryMgr() = default;

    // Initialises libcrypto and marks the manager started; 2000 without effect once started or
    // cleaned up, so a cleaned-up manager never starts again.
    QDResult _initializeAndStart();
    // Marks a started manager cleaned up; 2000 without effect when never started or already cleaned up.
    QDResult _shutdownAndCleanup();

    // Puts replacement in place of the process-wide manager and answers the one it replaced.
    static std::shared_ptr<LibraryMgr> _exchangeInstanceForTesting(std::shared_ptr<LibraryMgr> replacement);

    // Written under the process-wide guard before the manager is handed out.
    bool _started = false;
    // Written only by the destructor's take-down, when no other holder is left; never cleared.
    bool _cleanedUp = false;
};

}  // namespace openssl
}  // namespace kelcrypto
