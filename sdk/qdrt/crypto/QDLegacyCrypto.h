// Protects single settings values under a key derived from a key text: the encrypted settings entries
// store every value in this form. A value D of n bytes is stored as n + 32 bytes:
//
//   R (16 random bytes, also the IV) | AES-128-CFB8 under MD5(key text), IV R, of D | MD5(R | D)
//
// A text is stored as the Base64 text (standard alphabet, padding, no line breaks) of the stored form of
// its UTF-8 bytes and one zero byte. Values already kept in users' preferences are in this layout, so it
// never changes. The digest proves key and content on reading: a wrong key, a damaged value or a foreign
// one all end in 2022 (QDError::eVerifyFailed).
//
// Read-only after create and every call makes its own cipher and digest, so one object may serve
// several threads at once. Holds its key (wiped when freed) and its random source; both rest on the
// OpenSSL library manager, which must be started.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"

class QDMemBlock;
class QDString;

namespace kelcrypto {

class IKey;
class IRng;

namespace openssl {

class QDLegacyCrypto {
public:
    // A new object for the key text into out. 2005 for an empty key text; a failure of the set-up is
    // handed up and out left as it was.
    static QDResult create(const QDString& keyStr, std::shared_ptr<QDLegacyCrypto>& out);

    // out becomes the stored form of the size bytes at data; out changes only on success (2000).
    QDResult encryptBytes(QDMemBlock& out, const uint8_t* data, size_t size) const;
    // out becomes the content of the stored form at data. 2022 for fewer than 32 bytes ("Not enough
    // data") or a digest that does not match ("digest mismatch", also logged at the debug level); out
    // changes only on success.
    QDResult decryptBytes(QDMemBlock& out, const uint8_t* data, size_t size) const;
    // out becomes the Base64 text of the stored form of text.
    QDResult encryptString(QDString& out, const QDString& text) const;
    // out becomes the text of a Base64 stored form. Also 2022 for content that is empty or does not end
    // with a zero byte; a zero byte inside the content ends the text.
    QDResult decryptString(QDString& out, const QDString& base64) const;

private:
    friend class QDLegacyCryptoTestPeer;

    QDLegacyCrypto() = default;

    // The key from the key text's UTF-8 bytes and the random source.
    QDResult _init(const QDString& keyStr);

    std::shared_ptr<IKey> _key;  // 16 bytes: the MD5 digest of the key text; set by _init only
    std::shared_ptr<IRng> _rng;  // the IVs; set by _init only (tests replace it)
};

}  // namespace openssl
}  // namespace kelcrypto
