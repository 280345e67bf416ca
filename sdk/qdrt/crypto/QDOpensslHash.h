#pragma once

// Any OpenSSL EVP digest as an incremental IHash. Owns its digest context; holds the library manager
// for its whole life. Made only by create; one thread at a time.

#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/IHash.h"

#include <openssl/evp.h>

#include <memory>

namespace kelcrypto {

class ILibraryMgr;

namespace openssl {

class QDOpensslHash : public IHash {
public:
    // A new digest of hashMethod in out: 2021 when the library manager is not started, 2005 for a null
    // hashMethod, 2004 when no context can be had; an OpenSSL failure is logged and answered as its
    // code alone. out is left as it was on failure.
    static QDResult create(const EVP_MD* hashMethod, std::shared_ptr<IHash>& out);

    ~QDOpensslHash() override;
    QDOpensslHash(const QDOpensslHash&) = delete;
    QDOpensslHash& operator=(const QDOpensslHash&) = delete;

    // The library manager must be started (a failed requirement otherwise); 2035 before set-up.
    QDResultCode update(QDMemReader& input) override;
    // As update; afterwards the context is ready for the next message.
    QDResultCode final(QDMemWriter& digest) override;
    QDResultCode hash(QDMemReader& input, QDMemWriter& digest) override;
    // 0, logged, before set-up.
    size_t digestSizeBytes() const override;
    size_t blockSizeBytes() const override;

private:
    QDOpensslHash();

    QDResult _setUp(const EVP_MD* hashMethod);
    // False, with the failure logged at location, before set-up.
    bool _hasHashMethod(const char* location) const;

    std::shared_ptr<ILibraryMgr> _libraryMgr;  // held for the object's whole life
    EVP_MD_CTX* _context = nullptr;            // owned; made by set-up
    const EVP_MD* _hashMethod = nullptr;       // OpenSSL's description; null until set up
};

}  // namespace openssl
}  // namespace kelcrypto
