// DES has no place in OpenSSL 3's default provider; its low-level block functions are deprecated but
// present, and need no provider at all. They are used in this file only.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "qdrt/crypto/QDDes56EcbLocalEncryptor.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/CryptoChecks.h"
#include "qdrt/crypto/IKey.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/crypto/QDSymmetricKey.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"
#include "qdrt/memory/QDSecureWipe.h"

#include <openssl/evp.h>

#include <openssl/des.h>

#include <cstring>
#include <new>
#include <utility>

namespace kelcrypto {

namespace {

// DES-ECB's block size: every block, and the padding, is this long.
constexpr size_t kDesBlockBytes = 8;

// The key schedule that the constructor placed in the object's opaque storage.
template <typename Storage>
DES_key_schedule* keySchedule(Storage& storage) {
    // The storage is opaque room in the object. The size check keeps it exactly as large as
    // OpenSSL's schedule, and the alignment check rests on the storage being aligned at least like
    // uint64_t.
    static_assert(sizeof(Storage) == sizeof(DES_key_schedule), "room for the key schedule");
    static_assert(alignof(uint64_t) >= alignof(DES_key_schedule), "alignment of the key schedule");
    // std::launder is needed because the schedule was built by placement new in that storage; the
    // cast alone is not guaranteed to reach the new object.
    return std::launder(reinterpret_cast<DES_key_schedule*>(&storage));
}

}  // namespace

QDDes56EcbLocalEncryptor::QDDes56EcbLocalEncryptor() : _libraryMgr(openssl::LibraryMgr::getInstance()) {
    // Value-initializes the schedule, so the storage holds a constructed, zeroed schedule before
    // any key is set.
    new (_keySchedule) DES_key_schedule();
    QD_REQUIRE(_libraryMgr->isStarted());
}

QDDes56EcbLocalEncryptor::~QDDes56EcbLocalEncryptor() {
    // The schedule is derived from the key, so it is wiped with the object.
    qdSecureWipe(_keySchedule, sizeof(_keySchedule));
}

QDResult QDDes56EcbLocalEncryptor::create(const std::shared_ptr<IKey>& key, QDMemReader& iv,
                                          std::shared_ptr<IEncryptor>& out, bool padding) {
    // nothrow new turns an allocation failure into eNoMemory instead of an exception.
    std::shared_ptr<QDDes56EcbLocalEncryptor> made(new (std::nothrow) QDDes56EcbLocalEncryptor());
    if (made == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // out is assigned only after initialize succeeds, so on any failure it keeps what it held.
    QD_RETURN_IF_ERROR(made->initialize(key, iv, padding));
    out = std::move(made);
    return QDError::eNoError;
}

size_t QDDes56EcbLocalEncryptor::getKeyLength() {
    QD_REQUIRE(openssl::LibraryMgr::getInstance()->isStarted());
    // Read from OpenSSL's static DES-ECB table, which needs no provider.
    return static_cast<size_t>(EVP_CIPHER_get_key_length(EVP_des_ecb()));
}

size_t QDDes56EcbLocalEncryptor::getIvLength() {
    QD_REQUIRE(openssl::LibraryMgr::getInstance()->isStarted());
    // For ECB, OpenSSL reports an IV length of zero, so _checkIv accepts only an empty reader.
    return static_cast<size_t>(EVP_CIPHER_get_iv_length(EVP_des_ecb()));
}

QDResult QDDes56EcbLocalEncryptor::initialize(const std::shared_ptr<IKey>& key, QDMemReader& iv,
                                              bool padding) {
    QD_REQUIRE(_libraryMgr->isStarted());
    QD_CHECK_PARAMETER(key != nullptr);
    // OpenSSL's description of DES-ECB is a static table: reading it needs no provider.
    const EVP_CIPHER* cipher = EVP_des_ecb();
    // These three are set before the checks below, so they hold even when initialization is
    // refused.
    _keyLengthBytes = static_cast<size_t>(EVP_CIPHER_get_key_length(cipher));
    _blockSizeBytes = static_cast<size_t>(EVP_CIPHER_get_block_size(cipher));
    _ivSizeBytes = static_cast<size_t>(EVP_CIPHER_get_iv_length(cipher));

    KELCRYPTO_CHECK_PARAMETER((key->type() == IKey::eSymmetric),
                              "Invalid key type: Expected <%u>. Actual <%u>.",
                              static_cast<unsigned>(IKey::eSymmetric), static_cast<unsigned>(key->type()));
    // The memcpy below reads sizeof(DES_cblock) bytes from the key block; this check holds the key
    // to the cipher's key length.
    KELCRYPTO_CHECK_PARAMETER((key->sizeBytes() == keyLengthBytes()),
                              "Invalid key size: Expected <%zu>. Actual <%zu>.", keyLengthBytes(),
                              key->sizeBytes());
    QD_RETURN_IF_ERROR(_checkIv(iv));
    // The key's raw block is read directly, so it must be the concrete symmetric kind.
    const auto* symmetricKey = dynamic_cast<const QDSymmetricKey*>(key.get());
    QD_CHECK_PARAMETER(symmetricKey != nullptr);

    // The encryptor keeps the key alive; padding decides whether encrypt appends a final block.
    _key = key;
    _padding = padding;
    DES_cblock keyBytes;
    std::memcpy(keyBytes, symmetricKey->getKeyBlock().getData(), sizeof(keyBytes));
    // The unchecked form skips OpenSSL's parity and weak-key checks, so any key bytes are
    // accepted; the stack copy is wiped once the schedule is built.
    DES_set_key_unchecked(&keyBytes, keySchedule(_keySchedule));
    qdSecureWipe(keyBytes, sizeof(keyBytes));
    return QDError::eNoError;
}

QDResultCode QDDes56EcbLocalEncryptor::encrypt(QDMemReader& input, QDMemWriter& output) {
    QD_REQUIRE(_libraryMgr->isStarted());
    size_t size = input.getAvailable();
    QDResult sizeCheck = checkInputSize(size);
    if (sizeCheck._isQDResultError()) {
        return logFailure(QD_ERROR_OCCURRED(sizeCheck));
    }
    // Room for the whole input and a padding block.
    QDResultCode code = output.reserve(size + kDesBlockBytes);
    if (code != QDError::eNoError) {
        return logFailure(QD_ERROR_OCCURRED(code));
    }

    uint8_t block[kDesBlockBytes];
    // Whole blocks come first; on a failure the last plaintext block is wiped before returning.
    for (size_t blocks = size / kDesBlockBytes; blocks > 0; --blocks) {
        code = input.readBytes(block, kDesBlockBytes);
        if (code == QDError::eNoError) {
            code = _encryptBlock(block, output);
        }
        if (code != QDError::eNoError) {
            qdSecureWipe(block, sizeof(block));
            return logFailure(QD_ERROR_OCCURRED(code));
        }
    }

    // Without padding only whole blocks are read, and the size % 8 trailing bytes stay in input.
    if (_padding) {
        // PKCS#5: the r remaining bytes, then 8 - r bytes of value 8 - r (a whole block when r is 0).
        size_t remaining = size % kDesBlockBytes;
        // For r = 3, three data bytes are followed by five bytes of 0x05; for r = 0 nothing is
        // read and eight bytes of 0x08 are encrypted.
        code = input.readBytes(block, remaining);
        if (code == QDError::eNoError) {
            std::memset(block + remaining, static_cast<int>(kDesBlockBytes - remaining),
                        kDesBlockBytes - remaining);
            code = _encryptBlock(block, output);
        }
    }
    // The block held plaintext, so it is wiped on success and after a padding failure alike.
    qdSecureWipe(block, sizeof(block));
    if (code == QDError::eNoError) {
        // Runs only when every block was written; its code decides the method's result.
        code = output.advance(0, true);
    }
    if (code != QDError::eNoError) {
        return logFailure(QD_ERROR_OCCURRED(code));
    }
    return QDError::eNoError;
}

QDResult QDDes56EcbLocalEncryptor::setIv(QDMemReader& iv) {
    // Only the length is checked; nothing is stored, as ECB uses no IV.
    QD_RETURN_IF_ERROR(_checkIv(iv));
    return QDError::eNoError;
}

QDResult QDDes56EcbLocalEncryptor::_checkIv(QDMemReader& iv) const {
    KELCRYPTO_CHECK_PARAMETER((iv.getAvailable() == _ivSizeBytes),
                              "Invalid iv size: Expected <%zu>. Actual <%zu>.", _ivSizeBytes,
                              iv.getAvailable());
    return QDError::eNoError;
}

QDResultCode QDDes56EcbLocalEncryptor::_encryptBlock(const uint8_t* block, QDMemWriter& output) {
    // The copy through getCurrent does not check for room, so eight free bytes are required here;
    // encrypt logs the eUnexpected otherwise.
    if (output.getAvailable() < kDesBlockBytes) {
        return QDError::eUnexpected;
    }
    DES_cblock in;
    DES_cblock out;
    std::memcpy(in, block, sizeof(in));
    DES_ecb_encrypt(&in, &out, keySchedule(_keySchedule), DES_ENCRYPT);
    std::memcpy(output.getCurrent(), out, sizeof(out));
    // Only the plaintext copy is wiped; out holds ciphertext.
    qdSecureWipe(in, sizeof(in));
    return output.advance(kDesBlockBytes, false);
}

}  // namespace kelcrypto
