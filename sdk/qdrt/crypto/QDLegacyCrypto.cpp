/*
 * Encrypts and decrypts bytes and strings under a key taken from a text: the MD5 digest of the key
 * text becomes the key for AES-128 in CFB-8. Each message is a new random IV followed by the
 * ciphertext of the content and the MD5 digest of the IV joined with the content. Decryption
 * recomputes that digest and compares it in constant time before releasing the content. Strings
 * carry their terminating zero and travel as Base64. Objects come only from create, whose _init
 * sets the key and random source.
 */
#include "qdrt/crypto/QDLegacyCrypto.h"

#include <openssl/crypto.h>

#include "qdrt/codec/QDBase64.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/IDecryptor.h"
#include "qdrt/crypto/IEncryptor.h"
#include "qdrt/crypto/IHash.h"
#include "qdrt/crypto/IRng.h"
#include "qdrt/crypto/QDAes128Cfb8Decryptor.h"
#include "qdrt/crypto/QDAes128Cfb8Encryptor.h"
#include "qdrt/crypto/QDMd5Local.h"
#include "qdrt/crypto/QDRng.h"
#include "qdrt/crypto/QDSymmetricKey.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"
#include "qdrt/strings/QDString.h"

namespace kelcrypto {
namespace openssl {

namespace {

// The digest of prefix followed by size bytes at data into digest. The joined bytes are wiped after
// use: they hold the content in clear.
QDResult digestOf(const QDMemBlock& prefix, const uint8_t* data, size_t size, QDMemBlock& digest) {
    // Secure because it holds the content or key text in clear.
    QDMemBlock joined;
    joined.setSecure(true);
    QD_RETURN_IF_ERROR(joined.assign(prefix.getData(), prefix.getSize()));
    if (size != 0) {
        // Appends after the prefix; skipped for empty data, as _init passes a null pointer with
        // size 0.
        QD_RETURN_IF_ERROR(joined.write(data, size, prefix.getSize()));
    }
    std::shared_ptr<IHash> md5;
    QD_RETURN_IF_ERROR(QDMd5Local::create(md5));
    QDMemReader input(joined);
    // The writer starts at digest's current end, so the digest is appended after bytes already
    // there: after the content in encryptBytes, at 0 in _init.
    QDMemWriter output(digest, digest.getSize());
    const QDResultCode hashed = md5->hash(input, output);
    if (hashed != QDError::eNoError) {
        return QD_ERROR_RETURNED(hashed);
    }
    return QDError::eNoError;
}

}  // namespace

QDResult QDLegacyCrypto::create(const QDString& keyStr, std::shared_ptr<QDLegacyCrypto>& out) {
    QD_CHECK_PARAMETER(keyStr.isEmpty() == QDStatus::eNo);
    std::shared_ptr<QDLegacyCrypto> made(new QDLegacyCrypto());
    QD_RETURN_IF_ERROR(made->_init(keyStr));
    out = std::move(made);
    return QDError::eNoError;
}

QDResult QDLegacyCrypto::encryptBytes(QDMemBlock& out, const uint8_t* data, size_t size) const {
    const size_t ivLength = QDAes128Cfb8Encryptor::getIvLength();
    QDMemBlock stored;
    QDMemWriter random(stored);
    QD_RETURN_IF_ERROR(_rng->generate(ivLength, random));
    // The IV is copied out because stored then receives the ciphertext after these same bytes.
    const QDMemBlock iv(stored);

    // The content and its digest, enciphered as one message after the IV.
    QDMemBlock plain;
    plain.setSecure(true);
    QD_RETURN_IF_ERROR(plain.assign(data, size));
    // plain now holds the content followed by its digest; for example, 10 content bytes give 26
    // bytes to encipher.
    QD_RETURN_IF_ERROR(digestOf(iv, data, size, plain));

    QDMemReader ivReader(iv);
    std::shared_ptr<IEncryptor> encryptor;
    QD_RETURN_IF_ERROR(QDAes128Cfb8Encryptor::create(_key, ivReader, encryptor, true));
    QDMemReader plainReader(plain);
    // Starts at ivLength, so the ciphertext follows the IV in one block.
    QDMemWriter cipherText(stored, ivLength);
    const QDResultCode encrypted = encryptor->encrypt(plainReader, cipherText);
    if (encrypted != QDError::eNoError) {
        return QD_ERROR_RETURNED(encrypted);
    }
    // out is written only once every step has succeeded.
    QD_RETURN_IF_ERROR(out.assign(stored.getData(), stored.getSize()));
    return QDError::eNoError;
}

QDResult QDLegacyCrypto::decryptBytes(QDMemBlock& out, const uint8_t* data, size_t size) const {
    std::shared_ptr<IHash> md5;
    QD_RETURN_IF_ERROR(QDMd5Local::create(md5));
    const size_t ivLength = QDAes128Cfb8Decryptor::getIvLength();
    const size_t digestLength = md5->digestSizeBytes();
    // The shortest acceptable message is an IV and the enciphered digest of empty content.
    if (size < ivLength + digestLength) {
        return QDResult(QDError::eVerifyFailed,
                        "QDLegacyCrypto::decryptBytes() Not enough data: got %zud, expected at least %zu",
                        size, ivLength + digestLength);
    }
    QDMemBlock stored;
    QD_RETURN_IF_ERROR(stored.assign(data, size));
    QDMemBlock iv;
    QD_RETURN_IF_ERROR(iv.assign(data, ivLength));

    QDMemReader ivReader(iv);
    std::shared_ptr<IDecryptor> decryptor;
    QD_RETURN_IF_ERROR(QDAes128Cfb8Decryptor::create(_key, ivReader, decryptor, true));
    // The ciphertext is everything after the IV.
    QDMemReader cipherText(stored, ivLength);
    QDMemBlock plain;
    plain.setSecure(true);
    QDMemWriter plainWriter(plain);
    const QDResultCode decrypted = decryptor->decrypt(cipherText, plainWriter);
    if (decrypted != QDError::eNoError) {
        return QD_ERROR_RETURNED(decrypted);
    }

    // The content is all but the last digestLength decrypted bytes; those last bytes are the
    // stored digest.
    const size_t contentLength = plain.getSize() - digestLength;
    QDMemBlock digest;
    QD_RETURN_IF_ERROR(digestOf(iv, plain.getData(), contentLength, digest));
    // Constant-time comparison, so timing does not reveal how many leading digest bytes matched.
    if (CRYPTO_memcmp(digest.getData(), plain.getData() + contentLength, digestLength) != 0) {
        // The digests stay out of log and result: with a weak key text they would allow an offline search.
        static const char kMismatch[] = "QDLegacyCrypto::decryptBytes() digest mismatch";
        // Logged at debug level with fixed text only.
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, kMismatch);
        return QDResult(QDError::eVerifyFailed, kMismatch);
    }
    // Only the content is handed out; the stored digest stays in the secure block.
    QD_RETURN_IF_ERROR(out.assign(plain.getData(), contentLength));
    return QDError::eNoError;
}

QDResult QDLegacyCrypto::encryptString(QDString& out, const QDString& text) const {
    QDMemBlock stored;
    // The text's bytes together with its terminating zero byte.
    QD_RETURN_IF_ERROR(
        encryptBytes(stored, reinterpret_cast<const uint8_t*>(text.c_str()), text.getLength() + 1));
    // The IV and ciphertext are bytes, so they are Base64-encoded into the string.
    QD_RETURN_IF_ERROR(QDBase64::encode(out, stored.getData(), stored.getSize(), 0));
    return QDError::eNoError;
}

QDResult QDLegacyCrypto::decryptString(QDString& out, const QDString& base64) const {
    QDMemBlock stored;
    QD_RETURN_IF_ERROR(QDBase64::decode(stored, base64));
    QDMemBlock content;
    content.setSecure(true);
    QD_RETURN_IF_ERROR(decryptBytes(content, stored.getData(), stored.getSize()));
    // An empty result or one without a final zero byte is refused, so assign always reads a
    // terminated string inside the block.
    if (content.getSize() == 0 || content.getData()[content.getSize() - 1] != 0) {
        return QD_ERROR_RETURNED(QDError::eVerifyFailed);
    }
    QD_RETURN_IF_ERROR(out.assign(reinterpret_cast<const char*>(content.getData())));
    return QDError::eNoError;
}

// Derives the key from the key text's digest and creates the random source used for each IV.
QDResult QDLegacyCrypto::_init(const QDString& keyStr) {
    QDMemBlock keyText;
    keyText.setSecure(true);
    QD_RETURN_IF_ERROR(keyText.assign(keyStr.c_str(), keyStr.getLength()));
    QDMemBlock digest;
    digest.setSecure(true);
    // Digest of the key text alone: no data is appended.
    QD_RETURN_IF_ERROR(digestOf(keyText, nullptr, 0, digest));
    QD_RETURN_IF_ERROR(QDSymmetricKey::create(digest, _key));
    QD_RETURN_IF_ERROR(QDRng::create(_rng));
    return QDError::eNoError;
}

}  // namespace openssl
}  // namespace kelcrypto
