#pragma once

// Single DES in ECB mode with an 8-byte key (56 effective bits; the parity bits are ignored), with
// optional PKCS#5 padding: the DES-based responses of the NTLM client. The block function and the
// cipher's sizes come from OpenSSL, so the library manager must be started for the object's whole
// life. Owns the key schedule (wiped when freed) and a reference on the key. Made only by create; one
// thread at a time.

#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/IEncryptor.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kelcrypto {

class IKey;
class ILibraryMgr;

class QDDes56EcbLocalEncryptor : public IEncryptor {
public:
    // A new encryptor in out: 2004 when it cannot be allocated; initialize's failures handed up, out
    // then left as it was.
    static QDResult create(const std::shared_ptr<IKey>& key, QDMemReader& iv,
                           std::shared_ptr<IEncryptor>& out, bool padding);
    // OpenSSL's key length (8) and IV length (0) of DES-ECB; the library manager must be started.
    static size_t getKeyLength();
    static size_t getIvLength();

    ~QDDes56EcbLocalEncryptor() override;
    QDDes56EcbLocalEncryptor(const QDDes56EcbLocalEncryptor&) = delete;
    QDDes56EcbLocalEncryptor& operator=(const QDDes56EcbLocalEncryptor&) = delete;

    // 2005 for a key that is not symmetric or not 8 bytes, or an IV (the reader's available bytes)
    // that is not empty; then computes the key schedule.
    QDResult initialize(const std::shared_ptr<IKey>& key, QDMemReader& iv, bool padding);

    // Enciphers every whole 8-byte block of the input. With padding the remaining 0 to 7 bytes are
    // padded to one more block (so the output is the next multiple of 8 above the input's size);
    // without, they are left unread in the reader.
    QDResultCode encrypt(QDMemReader& input, QDMemWriter& output) override;
    // Accepts only an empty IV, and then does nothing.
    QDResult setIv(QDMemReader& iv) override;
    size_t keyLengthBytes() const override { return _keyLengthBytes; }
    size_t blockSizeBytes() const override { return _blockSizeBytes; }
    size_t ivSizeBytes() const override { return _ivSizeBytes; }

private:
    QDDes56EcbLocalEncryptor();

    QDResult _checkIv(QDMemReader& iv) const;
    // Enciphers one 8-byte block into the writer's next 8 bytes; 2020 when they are not there.
    QDResultCode _encryptBlock(const uint8_t* block, QDMemWriter& output);

    size_t _keyLengthBytes = 0;  // 8, from OpenSSL's DES-ECB
    size_t _blockSizeBytes = 0;  // 8, from OpenSSL's DES-ECB
    size_t _ivSizeBytes = 0;     // 0, from OpenSSL's DES-ECB
    // OpenSSL's DES_key_schedule (16 round keys of two u32), kept opaque so that the deprecated DES
    // declarations stay inside this class's source file; wiped when freed.
    static constexpr size_t kKeyScheduleBytes = 128;
    alignas(uint64_t) unsigned char _keySchedule[kKeyScheduleBytes];
    bool _padding = false;                     // PKCS#5-pad the final block
    std::shared_ptr<IKey> _key;                // the key given to initialize, kept alive
    std::shared_ptr<ILibraryMgr> _libraryMgr;  // held for the object's whole life
};

}  // namespace kelcrypto
