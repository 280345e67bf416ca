// The response arithmetic of the NTLM client: DES of one block, DESL (three DES encryptions under
// the spread thirds of a 16-byte key) and HMAC-MD5, over the DES encryptor factory and HMAC-MD5
// signer factory it shares with its owner. Every call makes its own key, encryptor or signer; key
// material derived from a secret stays in secure blocks. One thread at a time.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"

class QDMemBlock;
class QDMemReader;
class QDMemWriter;

namespace kelcrypto {

class IEncryptorFactory;
class ISignerFactory;

class QDNtlmCrypto {
public:
    // Both factories are kept for the object's life and must not be null.
    QDNtlmCrypto(std::shared_ptr<IEncryptorFactory> encryptorFactory,
                 std::shared_ptr<ISignerFactory> signerFactory);

    // Appends the DES-ECB encryption (no IV, no padding) under the 8-byte key of the input's available
    // bytes at the writer; the encryptor's refusal of another key size (2005) is handed up.
    QDResult desEncrypt(const QDMemBlock& key, QDMemReader& input, QDMemWriter& output);

    // The 24 bytes of DESL: the 8-byte plaintext encrypted under the spread forms of keyMatl bytes 0-6,
    // 7-13 and 14-15 followed by five zeros, written from the start of output. 2005
    // "keyMatl.getSize() == 16" or "plaintext.getSize() == 8" for other sizes.
    QDResult desl(const QDMemBlock& keyMatl, const QDMemBlock& plaintext, QDMemBlock& output);

    // The 8-byte DES key for the 56 bits of keyMatl: byte i carries bits 7i to 7i + 6 in its seven
    // high bits and 0 in its lowest (parity is not set). 2005 "keyMatl.getSize() == 7" otherwise.
    // output becomes secure when keyMatl is.
    static QDResult expandDesKey(const QDMemBlock& keyMatl, QDMemBlock& output);

    // The 16-byte HMAC-MD5 of all of data under key (at least 16 bytes), written from the start of
    // output; a fresh signer for every call, since a signer serves one MAC.
    QDResult hmacMd5(const QDMemBlock& key, const QDMemBlock& data, QDMemBlock& output);

private:
    std::shared_ptr<IEncryptorFactory> _encryptorFactory;  // makes the DES encryptors; shared with the owner
    std::shared_ptr<ISignerFactory> _signerFactory;  // makes the HMAC-MD5 signers; shared with the owner
};

}  // namespace kelcrypto
