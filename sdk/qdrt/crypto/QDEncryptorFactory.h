#pragma once

// An IEncryptorFactory over an encryptor class's static create, getKeyLength and getIvLength (the NTLM
// client uses QDEncryptorFactory<QDDes56EcbLocalEncryptor>). No state; may be shared between threads.

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/IEncryptorFactory.h"

#include <cstddef>
#include <memory>

namespace kelcrypto {

template <class Encryptor>
class QDEncryptorFactory : public IEncryptorFactory {
public:
    // Encryptor::create; a failure handed up.
    QDResult create(const std::shared_ptr<IKey>& key, QDMemReader& iv, std::shared_ptr<IEncryptor>& out,
                    bool padding) override {
        QDResult made = Encryptor::create(key, iv, out, padding);
        if (made._isQDResultError()) {
            return QD_ERROR_RETURNED(made);
        }
        return made;
    }
    size_t keyLengthBytes() const override { return Encryptor::getKeyLength(); }
    size_t ivLengthBytes() const override { return Encryptor::getIvLength(); }
};

}  // namespace kelcrypto
