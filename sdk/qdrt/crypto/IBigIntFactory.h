#pragma once

// Makes big integers. Each creator fills out with a new number, or, when out already holds one, sets
// the value into that object.

#include "qdrt/core/QDResult.h"

#include <memory>

class QDMemReader;
class QDUTF8String;

namespace kelcrypto {

class IBigInt;

class IBigIntFactory {
public:
    virtual ~IBigIntFactory() = default;

    virtual QDResult create(std::shared_ptr<IBigInt>& out) = 0;
    virtual QDResult createFromBytes(QDMemReader& input, std::shared_ptr<IBigInt>& out) = 0;
    virtual QDResult createFromHex(const QDUTF8String& text, std::shared_ptr<IBigInt>& out) = 0;
    virtual QDResult createFromDecimal(const QDUTF8String& text, std::shared_ptr<IBigInt>& out) = 0;
    virtual QDResult createFromBase64(const QDUTF8String& text, std::shared_ptr<IBigInt>& out) = 0;
};

}  // namespace kelcrypto
