#pragma once

// An arbitrary-precision signed integer over OpenSSL's big numbers. Owns its BIGNUM and its work
// context (used by multiply, divide, mod and modExp); holds the library manager for its whole life. A
// secure number (the default) wipes its value when freed and converts through secure buffers. The
// arithmetic takes operands and results that are QDBigInt objects. One thread at a time per number,
// and the operands of one operation must not change meanwhile.

#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/IBigInt.h"

#include <openssl/bn.h>

#include <memory>

namespace kelcrypto {

class ILibraryMgr;

namespace openssl {

class QDBigInt : public IBigInt {
public:
    // A new number, zero, in out; 2021 when the library manager is not started. When out already holds
    // a number nothing is made and that number stays in use (2000).
    static QDResult create(std::shared_ptr<IBigInt>& out);
    // value's magnitude read into *bignum, which is made when null.
    static QDResult toBignum(const std::shared_ptr<IBigInt>& value, BIGNUM*& bignum);
    // A new number with bignum's magnitude.
    static QDResult fromBignum(const BIGNUM* bignum, std::shared_ptr<IBigInt>& out);

    // Without a started manager the value is still freed, and the failure logged.
    ~QDBigInt() override;
    QDBigInt(const QDBigInt&) = delete;
    QDBigInt& operator=(const QDBigInt&) = delete;

    // 2033 for a magnitude of 2^31 bytes or more; zero writes one zero byte.
    QDResult toBytes(QDMemWriter& output) const override;
    QDResult toHex(QDUTF8String& text) const override;
    QDResult toDecimal(QDUTF8String& text) const override;
    QDResult toBase64(QDUTF8String& text) const override;
    QDResult fromBytes(QDMemReader& input) override;
    // An odd number of digits is read as if a "0" stood in front; either case of letters.
    QDResult fromHex(const QDUTF8String& text) override;
    // An optional "-", then digits up to the first character that is not one; at least one digit.
    QDResult fromDecimal(const QDUTF8String& text) override;
    QDResult fromBase64(const QDUTF8String& text) override;
    // The library manager must be started (a failed requirement otherwise).
    size_t sizeBytes() const override;
    QDResult multiply(const std::shared_ptr<IBigInt>& other, std::shared_ptr<IBigInt>& result) override;
    QDResult divide(const std::shared_ptr<IBigInt>& divisor, std::shared_ptr<IBigInt>& quotient,
                    std::shared_ptr<IBigInt>& remainder) override;
    QDResult add(const std::shared_ptr<IBigInt>& other, std::shared_ptr<IBigInt>& result) override;
    QDResult subtract(const std::shared_ptr<IBigInt>& other, std::shared_ptr<IBigInt>& result) override;
    QDResult mod(const std::shared_ptr<IBigInt>& modulus, std::shared_ptr<IBigInt>& result) override;
    QDResult modExp(const std::shared_ptr<IBigInt>& exponent, const std::shared_ptr<IBigInt>& modulus,
                    std::shared_ptr<IBigInt>& result) override;
    // A null other, or a manager that is not started, is a failed requirement.
    bool equals(const std::shared_ptr<IBigInt>& other) const override;
    bool isZero() const override;
    bool isOne() const override;
    void setSecure(bool secure) override { _secure = secure; }
    bool isSecure() const override { return _secure; }

private:
    QDBigInt();

    // The OpenSSL number behind an operand or result of the arithmetic (never null on success).
    static QDResult _bignumOf(const std::shared_ptr<IBigInt>& number, const BIGNUM*& bignum);
    // An operation with one operand: prepared as below, then compute (value, operand), an OpenSSL
    // call answering 1 on success, writes a scratch number that becomes result's value.
    template <class Compute>
    QDResult _operate(const std::shared_ptr<IBigInt>& other, const char* nullText,
                      std::shared_ptr<IBigInt>& result, Compute compute);
    // The common start of an operation with one operand: the library is started, other is a number of
    // this kind (nullText is the failure's text when it is null), and result is ready to be written.
    // Its failures carry their final text: callers hand them on as they are.
    QDResult _prepareOperation(const std::shared_ptr<IBigInt>& other, const char* nullText,
                               const BIGNUM*& operand, std::shared_ptr<IBigInt>& result,
                               BIGNUM*& target) const;
    // result, made first when empty, as the OpenSSL number the arithmetic writes into.
    static QDResult _resultBignum(std::shared_ptr<IBigInt>& result, BIGNUM*& bignum);

    std::shared_ptr<ILibraryMgr> _libraryMgr;  // held for the number's whole life
    bool _secure = true;                       // wipe the value when freed; secure conversion buffers
    BN_CTX* _context = nullptr;                // owned work context; made by create
    BIGNUM* _value = nullptr;                  // owned, signed; made by create
};

}  // namespace openssl
}  // namespace kelcrypto
