#pragma once

// An arbitrary-precision signed integer. The byte form is the unsigned big-endian magnitude (zero is
// one zero byte); the decimal form carries a leading "-" for negative numbers; the hexadecimal form is
// upper-case, two digits per byte. Operands and results of the arithmetic must come from the same
// implementation. One thread at a time per number.

#include "qdrt/core/QDResult.h"

#include <cstddef>
#include <memory>

class QDMemReader;
class QDMemWriter;
class QDUTF8String;

namespace kelcrypto {

class IBigInt {
public:
    virtual ~IBigInt() = default;

    virtual QDResult toBytes(QDMemWriter& output) const = 0;
    virtual QDResult toHex(QDUTF8String& text) const = 0;
    virtual QDResult toDecimal(QDUTF8String& text) const = 0;
    virtual QDResult toBase64(QDUTF8String& text) const = 0;
    // Each replaces the value; the reader of fromBytes is moved to its end.
    virtual QDResult fromBytes(QDMemReader& input) = 0;
    virtual QDResult fromHex(const QDUTF8String& text) = 0;
    virtual QDResult fromDecimal(const QDUTF8String& text) = 0;
    virtual QDResult fromBase64(const QDUTF8String& text) = 0;
    // The length of the magnitude in bytes (0 for zero).
    virtual size_t sizeBytes() const = 0;
    // The arithmetic: an empty result pointer first receives a new number; operands are not changed.
    virtual QDResult multiply(const std::shared_ptr<IBigInt>& other, std::shared_ptr<IBigInt>& result) = 0;
    // Quotient truncated toward zero; the remainder has the sign of this number.
    virtual QDResult divide(const std::shared_ptr<IBigInt>& divisor, std::shared_ptr<IBigInt>& quotient,
                            std::shared_ptr<IBigInt>& remainder) = 0;
    virtual QDResult add(const std::shared_ptr<IBigInt>& other, std::shared_ptr<IBigInt>& result) = 0;
    virtual QDResult subtract(const std::shared_ptr<IBigInt>& other, std::shared_ptr<IBigInt>& result) = 0;
    virtual QDResult mod(const std::shared_ptr<IBigInt>& modulus, std::shared_ptr<IBigInt>& result) = 0;
    virtual QDResult modExp(const std::shared_ptr<IBigInt>& exponent, const std::shared_ptr<IBigInt>& modulus,
                            std::shared_ptr<IBigInt>& result) = 0;
    virtual bool equals(const std::shared_ptr<IBigInt>& other) const = 0;
    virtual bool isZero() const = 0;
    virtual bool isOne() const = 0;
    // A secure number wipes its memory when freed, and its text conversions use secure buffers.
    virtual void setSecure(bool secure) = 0;
    virtual bool isSecure() const = 0;
};

}  // namespace kelcrypto
