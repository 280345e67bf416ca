/*
 * Implements the DES, DESL and HMAC-MD5 steps of NTLM responses. desl expands three 7-byte slices
 * of a 16-byte key with expandDesKey and calls desEncrypt three times on the same plaintext.
 * hmacMd5 builds a one-off key and signer for each MAC.
 */
#include "qdrt/crypto/QDNtlmCrypto.h"

#include <algorithm>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/IEncryptor.h"
#include "qdrt/crypto/IEncryptorFactory.h"
#include "qdrt/crypto/IKey.h"
#include "qdrt/crypto/ISigner.h"
#include "qdrt/crypto/ISignerFactory.h"
#include "qdrt/crypto/QDNtlmUtils.h"
#include "qdrt/crypto/QDSymmetricKey.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"
#include "qdrt/memory/QDSecureWipe.h"

namespace kelcrypto {

namespace {

constexpr size_t kDeslKeySize = 16;
constexpr size_t kKeyBitsSize = 7;  // 56 key bits
constexpr size_t kDesKeySize = 8;

}  // namespace

QDNtlmCrypto::QDNtlmCrypto(std::shared_ptr<IEncryptorFactory> encryptorFactory,
                           std::shared_ptr<ISignerFactory> signerFactory)
    : _encryptorFactory(std::move(encryptorFactory)), _signerFactory(std::move(signerFactory)) {}

QDResult QDNtlmCrypto::desEncrypt(const QDMemBlock& key, QDMemReader& input, QDMemWriter& output) {
    std::shared_ptr<IKey> desKey;
    QD_RETURN_IF_ERROR(QDSymmetricKey::create(key, desKey));
    QDMemReader noIv;
    std::shared_ptr<IEncryptor> encryptor;
    // An empty reader stands in for the IV, which ECB does not use. Each call makes its own key
    // object and encryptor from the factory.
    QD_RETURN_IF_ERROR(_encryptorFactory->create(desKey, noIv, encryptor, false));
    const QDResultCode encrypted = encryptor->encrypt(input, output);
    if (encrypted != QDError::eNoError) {
        return QD_ERROR_RETURNED(encrypted);
    }
    return QDError::eNoError;
}

QDResult QDNtlmCrypto::desl(const QDMemBlock& keyMatl, const QDMemBlock& plaintext, QDMemBlock& output) {
    QD_CHECK_PARAMETER(keyMatl.getSize() == 16);
    QD_CHECK_PARAMETER(plaintext.getSize() == 8);
    // The key padded with five zeros, so that the third third (bytes 14-15) is seven bytes too.
    QDMemBlock padded;
    padded.setSecure(true);
    // 21 bytes, three slices of seven. The 16 key bytes fill bytes 0-15, and the third slice
    // covers bytes 14-20.
    if (padded.setSize(3 * kKeyBitsSize) != QDError::eNoError) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    std::copy(keyMatl.getData(), keyMatl.getData() + kDeslKeySize, padded.getData());
    QDMemReader input(plaintext);
    QDMemWriter writer(output);
    for (size_t third = 0; third < 3; ++third) {
        // Marked secure so that expandDesKey makes the expanded DES key secure as well.
        QDMemBlock keyBits(padded.getData() + third * kKeyBitsSize, kKeyBitsSize);
        keyBits.setSecure(true);
        QDMemBlock desKey;
        QD_RETURN_IF_ERROR(expandDesKey(keyBits, desKey));
        // The reader is rewound after each pass, so all three encryptions read the same 8 bytes
        // while the writer keeps appending: 3 × 8 = 24 bytes.
        QD_RETURN_IF_ERROR(desEncrypt(desKey, input, writer));
        (void)input.setPosition(0);  // position 0 always lies within the window
    }
    return QDError::eNoError;
}

QDResult QDNtlmCrypto::expandDesKey(const QDMemBlock& keyMatl, QDMemBlock& output) {
    QD_CHECK_PARAMETER(keyMatl.getSize() == 7);
    if (keyMatl.isSecure()) {
        output.setSecure(true);
    }
    if (output.setSize(kDesKeySize) != QDError::eNoError) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    uint8_t* key = output.getData();
    // output may already hold bytes (the test fills it with 0x5a). Zeroing first lets the OR below
    // build each key byte from nothing.
    std::fill(key, key + kDesKeySize, 0);
    uint8_t bits[kDesKeySize] = {};
    std::copy(keyMatl.getData(), keyMatl.getData() + kKeyBitsSize, bits);
    uint8_t group[kDesKeySize];
    // Each round takes the seven high bits of byte i, then moves the next seven bits into place.
    for (size_t i = 0; i < kDesKeySize; ++i) {
        uint8_t mask[kDesKeySize] = {};
        // 0xFE drops the lowest bit. That bit belongs to the next seven-bit group, and the key
        // byte's parity bit stays 0.
        mask[i] = 0xFE;
        QDNtlmUtils::andBytes(bits, mask, group, kDesKeySize);
        QDNtlmUtils::orBytes(key, group, key, kDesKeySize);
        // Moves the whole array one bit later, so after i shifts byte i starts at key bit 8i − i =
        // 7i. With keyMatl 00000000000001, the last bit ends up in byte 7 as 0x02.
        QDNtlmUtils::shiftRight(bits, kDesKeySize, 1);
    }
    // Both scratch arrays held key bits, so they are wiped before returning.
    qdSecureWipe(bits, sizeof bits);
    qdSecureWipe(group, sizeof group);
    return QDError::eNoError;
}

QDResult QDNtlmCrypto::hmacMd5(const QDMemBlock& key, const QDMemBlock& data, QDMemBlock& output) {
    std::shared_ptr<IKey> macKey;
    QD_RETURN_IF_ERROR(QDSymmetricKey::create(key, macKey));
    std::shared_ptr<ISigner> signer;
    QD_RETURN_IF_ERROR(_signerFactory->create(macKey, signer));
    QDMemReader input(data);
    QDMemWriter writer(output);
    // sign reads all of data and writes the 16-byte MAC through the writer over output.
    const QDResultCode signedCode = signer->sign(input, writer);
    if (signedCode != QDError::eNoError) {
        return QD_ERROR_RETURNED(signedCode);
    }
    return QDError::eNoError;
}

}  // namespace kelcrypto
