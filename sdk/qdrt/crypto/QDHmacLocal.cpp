/*
 * Computes an HMAC as in RFC 2104 by driving a shared IHash incrementally. initialize copies the
 * key, or its digest when the key is longer than the hash block, and builds the two pads by XORing
 * it into blocks of 0x36 and 0x5c. It feeds the inner pad into the hash and keeps only the outer
 * pad. sign and verify then add the data, finish the inner digest and hash the outer pad followed
 * by that digest. The inner pad is fed once, at initialize, so only the first MAC computed
 * afterwards starts from it.
 */
#include "qdrt/crypto/QDHmacLocal.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/CryptoChecks.h"
#include "qdrt/crypto/IHash.h"
#include "qdrt/crypto/IKey.h"
#include "qdrt/crypto/QDSymmetricKey.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"

#include <openssl/crypto.h>

#include <cstring>
#include <new>
#include <utility>

namespace kelcrypto {

namespace {

// The RFC 2104 inner and outer pad bytes.
constexpr uint8_t kInnerPadByte = 0x36;
constexpr uint8_t kOuterPadByte = 0x5c;

// A secure block of size bytes, each byte fill; 2004 when it cannot be had.
QDResult makePad(QDMemBlock& pad, size_t size, uint8_t fill) {
    // Marked secure before sizing, since the caller XORs key bytes into it afterwards.
    pad.setSecure(true);
    // Any sizing failure is reported as 2004, whatever code setSize gave.
    if (pad.setSize(size) != QDError::eNoError) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    std::memset(pad.getData(), fill, size);
    return QDError::eNoError;
}

}  // namespace

// Both blocks will hold key material, so they are marked secure before anything is stored in them.
QDHmacLocal::QDHmacLocal(std::shared_ptr<IHash> hash) : _hash(std::move(hash)) {
    _key.setSecure(true);
    _outerPad.setSecure(true);
}

// The two overloads differ only in the interface handed back; out is written only after initialize
// succeeded.
QDResult QDHmacLocal::create(const std::shared_ptr<IKey>& key, const std::shared_ptr<IHash>& hash,
                             size_t minKeySizeBytes, std::shared_ptr<ISigner>& out) {
    std::shared_ptr<QDHmacLocal> made;
    QD_RETURN_IF_ERROR(_make(key, hash, minKeySizeBytes, made));
    out = std::move(made);
    return QDError::eNoError;
}

QDResult QDHmacLocal::create(const std::shared_ptr<IKey>& key, const std::shared_ptr<IHash>& hash,
                             size_t minKeySizeBytes, std::shared_ptr<IVerifier>& out) {
    std::shared_ptr<QDHmacLocal> made;
    QD_RETURN_IF_ERROR(_make(key, hash, minKeySizeBytes, made));
    out = std::move(made);
    return QDError::eNoError;
}

// Checks run in order: hash present, key non-null, symmetric, at least minKeySizeBytes, and
// finally an actual QDSymmetricKey.
QDResult QDHmacLocal::initialize(const std::shared_ptr<IKey>& key, size_t minKeySizeBytes) {
    QD_REQUIRE(_hash != nullptr);
    QD_CHECK_PARAMETER(key != nullptr);
    KELCRYPTO_CHECK_PARAMETER(key->type() == IKey::eSymmetric,
                              "Invalid key type: Expected <%u>. Actual <%u>.",
                              static_cast<unsigned>(IKey::eSymmetric), static_cast<unsigned>(key->type()));
    KELCRYPTO_CHECK_PARAMETER(key->sizeBytes() >= minKeySizeBytes,
                              "Key size does not meet minimum size: Expected <%zu>. Actual <%zu>.",
                              minKeySizeBytes, key->sizeBytes());
    // The type tag alone does not give access to the key bytes; a symmetric key of another class
    // fails here with a bad parameter.
    const auto* symmetricKey = dynamic_cast<const QDSymmetricKey*>(key.get());
    QD_CHECK_PARAMETER(symmetricKey != nullptr);

    _macSizeBytes = _hash->digestSizeBytes();
    _blockSizeBytes = _hash->blockSizeBytes();

    const QDMemBlock& keyBytes = symmetricKey->getKeyBlock();
    // With MD5's 64-byte block, an 80-byte key is replaced by its 16-byte digest, while a key of
    // 64 bytes or fewer is copied as is.
    if (keyBytes.getSize() > _blockSizeBytes) {
        QDMemReader longKey(keyBytes);
        QDMemWriter digest(_key);
        QDResultCode hashed = _hash->hash(longKey, digest);
        if (hashed != QDError::eNoError) {
            return QD_ERROR_RETURNED(hashed);
        }
    } else {
        QD_RETURN_IF_ERROR(_key.assign(keyBytes.getData(), keyBytes.getSize()));
    }

    // The inner pad is needed only until it is fed to the hash below, so it lives in a local
    // block.
    QDMemBlock innerPad;
    QD_RETURN_IF_ERROR(makePad(innerPad, _blockSizeBytes, kInnerPadByte));
    QD_RETURN_IF_ERROR(makePad(_outerPad, _blockSizeBytes, kOuterPadByte));
    const uint8_t* keyData = _key.getData();
    // Only the key's bytes are XORed; the remaining pad bytes keep 0x36 or 0x5c, which equals
    // XORing with the key zero-padded to the block size.
    for (size_t i = 0; i < _key.getSize(); ++i) {
        innerPad.getData()[i] ^= keyData[i];
        _outerPad.getData()[i] ^= keyData[i];
    }

    QDMemReader inner(innerPad);
    // Starts the inner hash; _computeMac continues this same hash state with the data.
    QDResultCode fed = _hash->update(inner);
    if (fed != QDError::eNoError) {
        return QD_ERROR_RETURNED(fed);
    }
    // Set only after the inner pad is in the hash, so sign and verify refuse to work from a hash
    // that lacks it.
    _initialised = true;
    return QDError::eNoError;
}

QDResultCode QDHmacLocal::sign(QDMemReader& data, QDMemWriter& mac) {
    // The size limit is checked before the state, so an oversize input is reported as such even on
    // an uninitialised object.
    QDResult sizeCheck = checkInputSize(data.getAvailable());
    if (sizeCheck._isQDResultError()) {
        return logFailure(QD_ERROR_OCCURRED(sizeCheck));
    }
    if (!_initialised) {
        return logFailure(QD_ERROR_OCCURRED(QDError::eBadState));
    }
    QDResultCode code = _computeMac(data, mac);
    if (code != QDError::eNoError) {
        return logFailure(QD_ERROR_OCCURRED(code));
    }
    return QDError::eNoError;
}

QDResultCode QDHmacLocal::verify(QDMemReader& data, QDMemReader& mac) {
    QDResult sizeCheck = checkInputSize(data.getAvailable());
    if (sizeCheck._isQDResultError()) {
        return logFailure(QD_ERROR_OCCURRED(sizeCheck));
    }
    if (!_initialised) {
        return logFailure(QD_ERROR_OCCURRED(QDError::eBadState));
    }
    // Must match exactly, so a MAC one byte too long is refused like one too short; the check
    // precedes _computeMac, leaving the hash state unused.
    if (mac.getAvailable() != _macSizeBytes) {
        return logFailure(QD_ERROR_OCCURRED(QDError::eBadParameter));
    }
    QDMemBlock computed;
    QDMemWriter computedWriter(computed);
    QDResultCode code = _computeMac(data, computedWriter);
    if (code != QDError::eNoError) {
        return logFailure(QD_ERROR_OCCURRED(code));
    }
    // Compared in constant time, so a forger learns nothing from how long the answer takes.
    bool equal = CRYPTO_memcmp(computed.getData(), mac.getCurrent(), _macSizeBytes) == 0;
    (void)mac.skip(_macSizeBytes);
    if (!equal) {
        return logFailure(QD_ERROR_OCCURRED(QDError::eVerifyFailed));
    }
    return QDError::eNoError;
}

QDResult QDHmacLocal::_make(const std::shared_ptr<IKey>& key, const std::shared_ptr<IHash>& hash,
                            size_t minKeySizeBytes, std::shared_ptr<QDHmacLocal>& out) {
    // nothrow new turns an allocation failure into 2004 instead of an exception.
    std::shared_ptr<QDHmacLocal> made(new (std::nothrow) QDHmacLocal(hash));
    if (made == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // On failure the half-built object is dropped with made, and out keeps its old value.
    QD_RETURN_IF_ERROR(made->initialize(key, minKeySizeBytes));
    out = std::move(made);
    return QDError::eNoError;
}

QDResultCode QDHmacLocal::_computeMac(QDMemReader& data, QDMemWriter& mac) {
    QDMemBlock innerDigest;
    innerDigest.setSecure(true);
    QDMemWriter innerWriter(innerDigest);
    QDMemReader outerPad(_outerPad);
    QDMemReader innerReader(innerDigest);

    // Each step runs only when the one before succeeded, and the first failing code is returned.
    // Data continues the inner hash, final closes H(K xor ipad, data), and a second pass hashes
    // the outer pad and that digest into mac.
    QDResultCode code = _hash->update(data);
    if (code == QDError::eNoError) {
        code = _hash->final(innerWriter);
    }
    if (code == QDError::eNoError) {
        code = _hash->update(outerPad);
    }
    if (code == QDError::eNoError) {
        code = _hash->update(innerReader);
    }
    if (code == QDError::eNoError) {
        code = _hash->final(mac);
    }
    return code;
}

}  // namespace kelcrypto
