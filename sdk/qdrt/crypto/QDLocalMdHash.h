#pragma once

// The incremental MD4 and MD5 of the library's own code (QDMd4Local, QDMd5Local): everything but the
// block function and the self-test vector, which each digest supplies. Needs nothing from OpenSSL.
// Owns its digest state; one thread at a time.

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/IHash.h"
#include "qdrt/crypto/MdDigestState.h"

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace kelcrypto {

class QDLocalMdHash : public IHash {
public:
    static constexpr size_t kDigestSizeBytes = MdDigestState::kDigestBytes;
    static constexpr size_t kBlockSizeBytes = MdDigestState::kBlockBytes;

    // Allocates the digest state, marks the object initialised and runs the self-test: "a" then "bc"
    // must digest to the published digest of "abc", else 2020. No digest is in progress afterwards.
    QDResult initialize();

    // 2035 before initialize; 2005 for 2^28 bytes or more. Starts a digest when none is in progress,
    // adds every available byte and moves the reader to its end.
    QDResultCode update(QDMemReader& input) override;
    // 2035 before initialize. Ends the digest in progress (the empty message when there is none),
    // writes the 16 digest bytes at the writer's position and sets the block's size to their end.
    QDResultCode final(QDMemWriter& digest) override;
    QDResultCode hash(QDMemReader& input, QDMemWriter& digest) override;
    size_t digestSizeBytes() const override { return kDigestSizeBytes; }
    size_t blockSizeBytes() const override { return kBlockSizeBytes; }

protected:
    // The create of each digest: a new Digest, allocated without throwing (2004) and initialised (its
    // failure passed up), in out; out is left as it was on failure.
    template <class Digest>
    static QDResult createDigest(std::shared_ptr<IHash>& out);

    QDLocalMdHash(MdDigestState::BlockFunction blockFunction, const uint8_t (&abcDigest)[kDigestSizeBytes]);

private:
    MdDigestState::BlockFunction _blockFunction;    // fixed by the digest
    const uint8_t (&_abcDigest)[kDigestSizeBytes];  // the digest's published digest of "abc"
    bool _initialised = false;                      // initialize has allocated the state
    bool _started = false;                          // a digest is in progress
    std::shared_ptr<MdDigestState> _context;        // null until initialize
};

template <class Digest>
QDResult QDLocalMdHash::createDigest(std::shared_ptr<IHash>& out) {
    std::shared_ptr<Digest> digest(new (std::nothrow) Digest());
    if (digest == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    QD_RETURN_IF_ERROR(digest->initialize());
    out = std::move(digest);
    return QDError::eNoError;
}

}  // namespace kelcrypto
