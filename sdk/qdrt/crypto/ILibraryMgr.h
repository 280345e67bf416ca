#pragma once

// The process-wide owner of the crypto library set-up. Every service that rests on OpenSSL holds one
// for its whole life and tests isStarted before each operation.

namespace kelcrypto {

class ILibraryMgr {
public:
    virtual ~ILibraryMgr() = default;

    // True while the library is set up for use from several threads.
    virtual bool isStarted() const = 0;
};

}  // namespace kelcrypto
