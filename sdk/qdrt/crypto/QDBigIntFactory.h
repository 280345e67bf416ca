#pragma once

// Makes QDBigInt numbers through IBigIntFactory. No state; may be shared between threads.

#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/IBigIntFactory.h"

#include <memory>

namespace kelcrypto {
namespace openssl {

class QDBigIntFactory : public IBigIntFactory {
public:
    // Always 2000.
    static QDResult create(std::shared_ptr<IBigIntFactory>& out);

    // QDBigInt::create, and for the other forms the matching conversion into the number: when out
    // already holds a number, that number receives the value.
    QDResult create(std::shared_ptr<IBigInt>& out) override;
    QDResult createFromBytes(QDMemReader& input, std::shared_ptr<IBigInt>& out) override;
    QDResult createFromHex(const QDUTF8String& text, std::shared_ptr<IBigInt>& out) override;
    QDResult createFromDecimal(const QDUTF8String& text, std::shared_ptr<IBigInt>& out) override;
    QDResult createFromBase64(const QDUTF8String& text, std::shared_ptr<IBigInt>& out) override;
};

}  // namespace openssl
}  // namespace kelcrypto
