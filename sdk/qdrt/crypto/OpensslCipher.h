#pragma once

// The engine under QDOpensslEncryptor and QDOpensslDecryptor: one EVP cipher in one direction, with its
// context, key and padding choice. The two classes differ only in the direction they give it and in
// the text of the IV size check. Owns the cipher context and a reference on the key; holds the library
// manager for its whole life. One thread at a time.

#include "qdrt/core/QDResult.h"

#include <openssl/evp.h>

#include <cstddef>
#include <memory>

class QDMemReader;
class QDMemWriter;

namespace kelcrypto {

class IKey;
class ILibraryMgr;

namespace openssl {

class OpensslCipher {
public:
    enum class Direction { eEncrypt, eDecrypt };

    // Takes the library manager; it must be started (a failed requirement otherwise).
    explicit OpensslCipher(Direction direction);
    ~OpensslCipher();
    OpensslCipher(const OpensslCipher&) = delete;
    OpensslCipher& operator=(const OpensslCipher&) = delete;

    // Checks the key (symmetric, of the cipher's key length) and the IV (exactly the cipher's IV
    // length; the reader is not advanced), then initialises the context with padding as chosen.
    QDResult setUp(const std::shared_ptr<IKey>& key, QDMemReader& iv, const EVP_CIPHER* cipher, bool padding);
    // One whole message: update and final. Failures are logged and answered as their code.
    QDResultCode run(QDMemReader& input, QDMemWriter& output);
    // Restarts the context with the kept cipher, key and padding choice and a new IV.
    QDResult setIv(QDMemReader& iv);

    size_t keyLengthBytes() const { return _keyLengthBytes; }
    size_t blockSizeBytes() const { return _blockSizeBytes; }
    size_t ivSizeBytes() const { return _ivSizeBytes; }

private:
    QDResult _checkIv(QDMemReader& iv) const;
    QDResult _init(QDMemReader& iv);

    Direction _direction;                      // fixed at construction
    size_t _keyLengthBytes = 0;                // the cipher's key length, from setUp
    size_t _blockSizeBytes = 0;                // the cipher's block size, from setUp
    size_t _ivSizeBytes = 0;                   // the cipher's IV length, from setUp
    std::shared_ptr<ILibraryMgr> _libraryMgr;  // held for the engine's whole life
    EVP_CIPHER_CTX* _context = nullptr;        // owned; made by setUp
    const EVP_CIPHER* _cipher = nullptr;       // OpenSSL's static description; null until setUp
    bool _padding = false;                     // the padding choice of setUp
    std::shared_ptr<IKey> _key;                // kept for setIv
};

}  // namespace openssl
}  // namespace kelcrypto
