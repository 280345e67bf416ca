/*
 * The shared engine of the local MD4 and MD5 digests. The constructor keeps a block function and
 * that digest's expected digest of "abc", and initialize builds the state and self-tests it.
 * update starts a message on its first bytes and feeds them in, and final pads, writes 16 bytes
 * and clears the started flag so that the next update begins a new message. initialize must come
 * first; the other calls fail with 2035 before it.
 */
#include "qdrt/crypto/QDLocalMdHash.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/CryptoChecks.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

#include <cstring>

namespace kelcrypto {

QDLocalMdHash::QDLocalMdHash(MdDigestState::BlockFunction blockFunction,
                             const uint8_t (&abcDigest)[kDigestSizeBytes])
    : _blockFunction(blockFunction), _abcDigest(abcDigest) {}

QDResult QDLocalMdHash::initialize() {
    // Each call replaces the state, so calling initialize again drops any message in progress.
    _context = std::make_shared<MdDigestState>(_blockFunction);
    _initialised = true;
    _started = false;

    // Feeding "abc" in two calls checks that bytes are carried correctly between add calls, not
    // only that the block function is right.
    static constexpr uint8_t kFirst[] = {'a'};
    static constexpr uint8_t kRest[] = {'b', 'c'};
    uint8_t digest[kDigestSizeBytes];
    _context->start();
    _context->add(kFirst, sizeof(kFirst));
    _context->add(kRest, sizeof(kRest));
    _context->finish(digest);
    // A wrong block function or table shows up here as 2020 from initialize.
    if (std::memcmp(digest, _abcDigest, kDigestSizeBytes) != 0) {
        return QD_ERROR_OCCURRED(QDError::eUnexpected);
    }
    return QDError::eNoError;
}

QDResultCode QDLocalMdHash::update(QDMemReader& input) {
    if (!_initialised) {
        return logFailure(QD_ERROR_OCCURRED(QDError::eBadState));
    }
    size_t size = input.getAvailable();
    QDResult sizeCheck = checkInputSize(size);
    if (sizeCheck._isQDResultError()) {
        return logFailure(QD_ERROR_OCCURRED(sizeCheck));
    }
    // Started lazily, so a final after a final, with no update between them, digests the empty
    // message.
    if (!_started) {
        _context->start();
        _started = true;
    }
    _context->add(input.getCurrent(), size);
    (void)input.skip(size);
    return QDError::eNoError;
}

QDResultCode QDLocalMdHash::final(QDMemWriter& digest) {
    if (!_initialised) {
        return logFailure(QD_ERROR_OCCURRED(QDError::eBadState));
    }
    // Room for all 16 bytes is made before the state is finished, so a failed reserve leaves the
    // message in progress.
    QDResultCode reserved = digest.reserve(kDigestSizeBytes);
    if (reserved != QDError::eNoError) {
        return logFailure(QD_ERROR_OCCURRED(reserved));
    }
    if (!_started) {
        _context->start();
    }
    _context->finish(digest.getCurrent());
    _started = false;
    QDResultCode advanced = digest.advance(kDigestSizeBytes, true);
    if (advanced != QDError::eNoError) {
        return logFailure(QD_ERROR_OCCURRED(advanced));
    }
    return QDError::eNoError;
}

QDResultCode QDLocalMdHash::hash(QDMemReader& input, QDMemWriter& digest) {
    QDResultCode updated = update(input);
    if (updated != QDError::eNoError) {
        return updated;
    }
    return final(digest);
}

}  // namespace kelcrypto
