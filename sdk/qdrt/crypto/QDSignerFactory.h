#pragma once

// An ISignerFactory over a signer class's static create (the NTLM client uses
// QDSignerFactory<QDHmacMd5Local>, one fresh signer per MAC). No state; may be shared between threads.

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/ISignerFactory.h"

#include <memory>

namespace kelcrypto {
namespace openssl {

template <class Signer>
class QDSignerFactory : public ISignerFactory {
public:
    // Signer::create; a failure handed up.
    QDResult create(const std::shared_ptr<IKey>& key, std::shared_ptr<ISigner>& out) override {
        QDResult made = Signer::create(key, out);
        if (made._isQDResultError()) {
            return QD_ERROR_RETURNED(made);
        }
        return made;
    }
};

}  // namespace openssl
}  // namespace kelcrypto
