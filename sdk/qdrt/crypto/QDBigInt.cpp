/*
 * Wraps an OpenSSL BIGNUM as an IBigInt, with conversions to and from big-endian bytes, hex,
 * decimal and base64. Arithmetic results land in caller-supplied or newly created QDBigInt
 * objects. Hex and base64 go through toBytes and fromBytes, while decimal is converted by OpenSSL
 * directly. Arithmetic checks the operand and result slot through _prepareOperation, computes into
 * a scratch BIGNUM and swaps the value in only on success. A failed operation therefore leaves the
 * result unchanged, and operands may double as results. Operands must be QDBigInt objects.
 */
#include "qdrt/crypto/QDBigInt.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/crypto/OpensslErrors.h"
#include "qdrt/crypto/QDBigIntFactory.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/strings/QDUTF8String.h"

#include <openssl/crypto.h>

#include <climits>
#include <cstring>
#include <new>
#include <utility>

// OpenSSL calls that answer a pointer report their failure through checkOpensslReturn(0).

namespace kelcrypto {
namespace openssl {

namespace {

// toBytes refuses magnitudes of this many bytes or more (2^31).
constexpr size_t kMaxMagnitudeBytes = 0x80000000u;

// A result for the arithmetic: made by the operation, swapped into the result number on success, so
// results may be the operands themselves.
class ScratchBignum {
public:
    ScratchBignum() : _bignum(BN_new()) {}
    // BN_clear_free wipes the digits before freeing and does nothing for null, so a failed BN_new
    // needs no special case here.
    ~ScratchBignum() { BN_clear_free(_bignum); }
    ScratchBignum(const ScratchBignum&) = delete;
    ScratchBignum& operator=(const ScratchBignum&) = delete;
    BIGNUM* get() const { return _bignum; }

private:
    BIGNUM* _bignum;  // owned; null when none could be had
};

// Runs compute (an OpenSSL call answering 1 on success) into a scratch number and swaps the value
// into target on success.
template <class Compute>
QDResult computeInto(BIGNUM* target, Compute compute) {
    ScratchBignum value;
    if (value.get() == nullptr) {
        return QD_ERROR_OCCURRED(checkOpensslReturn(0));
    }
    int rc = compute(value.get());
    if (rc != 1) {
        return QD_ERROR_OCCURRED(checkOpensslReturn(rc));
    }
    // On success the new value goes into target and target's old value into the scratch number,
    // which wipes and frees it on leaving. On failure target is untouched.
    BN_swap(target, value.get());
    return QDError::eNoError;
}

}  // namespace

QDBigInt::QDBigInt() : _libraryMgr(LibraryMgr::getInstance()) {}

QDBigInt::~QDBigInt() {
    if (!_libraryMgr->isStarted()) {
        // Freeing is still safe (the library is never shut down); only report the broken order.
        qdReportAssertionFailure(QD_LOCATION_TEXT);
    }
    // _secure decides whether the digits are wiped before freeing.
    if (_secure) {
        BN_clear_free(_value);
    } else {
        BN_free(_value);
    }
    BN_CTX_free(_context);
}

QDResult QDBigInt::create(std::shared_ptr<IBigInt>& out) {
    if (!LibraryMgr::getInstance()->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // An existing object is kept as it is, which lets _resultBignum write into a result the caller
    // already holds. Only a null pointer gets a new number.
    if (out != nullptr) {
        return QDError::eNoError;
    }
    // On the early returns below, made releases the half-built object and out is left as it was.
    std::shared_ptr<QDBigInt> made(new (std::nothrow) QDBigInt());
    if (made == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    made->_context = BN_CTX_new();
    if (made->_context == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    made->_value = BN_new();
    if (made->_value == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    out = std::move(made);
    return QDError::eNoError;
}

QDResult QDBigInt::toBignum(const std::shared_ptr<IBigInt>& value, BIGNUM*& bignum) {
    if (!LibraryMgr::getInstance()->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    QD_CHECK_PARAMETER(value != nullptr);
    QDMemBlock bytes;
    bytes.setSecure(true);
    QDMemWriter writer(bytes);
    QD_RETURN_IF_ERROR(value->toBytes(writer));
    // BN_bin2bn reuses bignum when it is non-null and otherwise allocates one that the caller then
    // owns. bignum is overwritten only on success.
    BIGNUM* read = BN_bin2bn(bytes.getData(), static_cast<int>(bytes.getSize()), bignum);
    if (read == nullptr) {
        return QD_ERROR_OCCURRED(checkOpensslReturn(0));
    }
    bignum = read;
    return QDError::eNoError;
}

QDResult QDBigInt::fromBignum(const BIGNUM* bignum, std::shared_ptr<IBigInt>& out) {
    if (!LibraryMgr::getInstance()->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    QD_CHECK_PARAMETER(bignum != nullptr);
    QDMemBlock bytes;
    bytes.setSecure(true);
    // Zero has no magnitude bytes, so the factory gets an empty reader.
    size_t size = static_cast<size_t>(BN_num_bytes(bignum));
    QDResultCode code = bytes.setSize(size);
    if (code != QDError::eNoError) {
        return QD_ERROR_RETURNED(code);
    }
    // BN_bn2bin answers the count it wrote, which must match the size just allocated.
    if (static_cast<size_t>(BN_bn2bin(bignum, bytes.getData())) != size) {
        return QD_ERROR_RETURNED(QDError::eVerifyFailed);
    }
    QDBigIntFactory factory;
    QDMemReader reader(bytes);
    QD_RETURN_IF_ERROR(factory.createFromBytes(reader, out));
    return QDError::eNoError;
}

QDResult QDBigInt::toBytes(QDMemWriter& output) const {
    if (!_libraryMgr->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    size_t size = sizeBytes();
    // This keeps the magnitude within what BN_bn2bin's int answer can count.
    if (size >= kMaxMagnitudeBytes) {
        return QD_ERROR_RETURNED(QDError::eTooLong);
    }
    // Zero has no magnitude bytes, but its byte form is one zero byte.
    size_t written = isZero() ? 1 : size;
    QDResultCode code = output.reserve(written);
    if (code != QDError::eNoError) {
        return QD_ERROR_RETURNED(code);
    }
    // For example, the value 256 has 9 bits, so sizeBytes gives 2 and the bytes are 01 00. Zero
    // gives the single byte 00.
    if (isZero()) {
        *output.getCurrent() = 0;
    } else if (static_cast<size_t>(BN_bn2bin(_value, output.getCurrent())) != size) {
        return QD_ERROR_RETURNED(QDError::eVerifyFailed);
    }
    code = output.advance(written, true);
    if (code != QDError::eNoError) {
        return QD_ERROR_RETURNED(code);
    }
    return QDError::eNoError;
}

QDResult QDBigInt::toHex(QDUTF8String& text) const {
    QDMemBlock bytes;
    bytes.setSecure(_secure);
    QDMemWriter writer(bytes);
    // Because toBytes writes one zero byte for zero, the hex form of zero is "00".
    QD_RETURN_IF_ERROR(toBytes(writer));
    QDString hex;
    QD_RETURN_IF_ERROR(bytes.toHex(hex));
    QD_RETURN_IF_ERROR(text.assign(hex));
    return QDError::eNoError;
}

QDResult QDBigInt::toDecimal(QDUTF8String& text) const {
    if (!_libraryMgr->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    char* digits = BN_bn2dec(_value);
    if (digits == nullptr) {
        return QD_ERROR_OCCURRED(checkOpensslReturn(0));
    }
    QDString decimal;
    decimal.setSecure(_secure);
    QDResult assigned = decimal.assign(digits);
    // BN_bn2dec allocated the string. It is wiped and freed right after copying, before the copy's
    // result is examined, so it is released on both paths.
    OPENSSL_clear_free(digits, std::strlen(digits));
    QD_RETURN_IF_ERROR(assigned);
    QD_RETURN_IF_ERROR(text.assign(decimal));
    return QDError::eNoError;
}

QDResult QDBigInt::toBase64(QDUTF8String& text) const {
    QDMemBlock bytes;
    bytes.setSecure(_secure);
    QDMemWriter writer(bytes);
    QD_RETURN_IF_ERROR(toBytes(writer));
    QDString base64;
    QD_RETURN_IF_ERROR(bytes.toBase64(base64));
    QD_RETURN_IF_ERROR(text.assign(base64));
    return QDError::eNoError;
}

QDResult QDBigInt::fromBytes(QDMemReader& input) {
    if (!_libraryMgr->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    size_t size = input.getAvailable();
    // BN_bin2bn takes an int length, so longer input is refused before the cast. Empty input sets
    // the value to zero, and the reader is advanced only after a successful read.
    QD_CHECK_PARAMETER(size <= static_cast<size_t>(INT_MAX));
    if (BN_bin2bn(input.getCurrent(), static_cast<int>(size), _value) == nullptr) {
        return QD_ERROR_OCCURRED(checkOpensslReturn(0));
    }
    (void)input.skip(size);
    return QDError::eNoError;
}

QDResult QDBigInt::fromHex(const QDUTF8String& text) {
    QDString hex;
    hex.setSecure(_secure);
    // An odd digit count gets a leading 0 so the digits pair into whole bytes: "abc" becomes
    // "0abc", which is the bytes 0a bc.
    if (text.getLength() % 2 != 0) {
        QD_RETURN_IF_ERROR(hex.assign("0"));
    }
    QD_RETURN_IF_ERROR(hex.append(text.c_str(), text.getNumBytesUsed()));
    QDMemBlock bytes;
    QD_RETURN_IF_ERROR(bytes.fromHex(hex));
    QDMemReader reader(bytes);
    QD_RETURN_IF_ERROR(fromBytes(reader));
    return QDError::eNoError;
}

QDResult QDBigInt::fromDecimal(const QDUTF8String& text) {
    if (!_libraryMgr->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // BN_dec2bn answers the number of characters it read, or 0 when it read none, and puts the
    // number into the existing _value.
    if (BN_dec2bn(&_value, text.c_str()) == 0) {
        return QD_ERROR_OCCURRED(checkOpensslReturn(0));
    }
    return QDError::eNoError;
}

QDResult QDBigInt::fromBase64(const QDUTF8String& text) {
    QDString base64;
    base64.setSecure(_secure);
    QD_RETURN_IF_ERROR(base64.assign(text.c_str(), text.getNumBytesUsed()));
    QDMemBlock bytes;
    QD_RETURN_IF_ERROR(bytes.fromBase64(base64));
    QDMemReader reader(bytes);
    QD_RETURN_IF_ERROR(fromBytes(reader));
    return QDError::eNoError;
}

size_t QDBigInt::sizeBytes() const {
    QD_REQUIRE(_libraryMgr->isStarted());
    // Bits are rounded up to bytes: 1 bit gives 1 byte, the 9 bits of 256 give 2, and zero gives
    // 0.
    return (static_cast<size_t>(BN_num_bits(_value)) + 7) / 8;
}

QDResult QDBigInt::multiply(const std::shared_ptr<IBigInt>& other, std::shared_ptr<IBigInt>& result) {
    return _operate(
        other, "The first BigInt parameter cannot be NULL", result,
        [&](BIGNUM* value, const BIGNUM* operand) { return BN_mul(value, _value, operand, _context); });
}

QDResult QDBigInt::divide(const std::shared_ptr<IBigInt>& divisor, std::shared_ptr<IBigInt>& quotient,
                          std::shared_ptr<IBigInt>& remainder) {
    const BIGNUM* operand = nullptr;
    BIGNUM* quotientTarget = nullptr;
    // The divisor and the quotient slot are checked first, so a bad divisor is reported before
    // either result slot is filled.
    QDResult prepared = _prepareOperation(divisor, "The first BigInt parameter cannot be NULL", operand,
                                          quotient, quotientTarget);
    if (prepared._isQDResultError()) {
        return prepared;
    }
    BIGNUM* remainderTarget = nullptr;
    QD_RETURN_IF_ERROR(_resultBignum(remainder, remainderTarget));
    ScratchBignum quotientValue;
    ScratchBignum remainderValue;
    if (quotientValue.get() == nullptr || remainderValue.get() == nullptr) {
        return QD_ERROR_OCCURRED(checkOpensslReturn(0));
    }
    // Both results are computed into scratch numbers and swapped in only after BN_div succeeds, so
    // the quotient or remainder may be this number or the divisor. A zero divisor makes BN_div
    // fail, which comes back as an OpenSSL error.
    int rc = BN_div(quotientValue.get(), remainderValue.get(), _value, operand, _context);
    if (rc != 1) {
        return QD_ERROR_OCCURRED(checkOpensslReturn(rc));
    }
    BN_swap(quotientTarget, quotientValue.get());
    BN_swap(remainderTarget, remainderValue.get());
    return QDError::eNoError;
}

QDResult QDBigInt::add(const std::shared_ptr<IBigInt>& other, std::shared_ptr<IBigInt>& result) {
    return _operate(other, "The first parameter cannot be NULL", result,
                    [&](BIGNUM* value, const BIGNUM* operand) { return BN_add(value, _value, operand); });
}

QDResult QDBigInt::subtract(const std::shared_ptr<IBigInt>& other, std::shared_ptr<IBigInt>& result) {
    return _operate(other, "The first BigInt parameter cannot be NULL", result,
                    [&](BIGNUM* value, const BIGNUM* operand) { return BN_sub(value, _value, operand); });
}

QDResult QDBigInt::mod(const std::shared_ptr<IBigInt>& modulus, std::shared_ptr<IBigInt>& result) {
    return _operate(modulus, "The first BigInt parameter cannot be NULL", result,
                    [&](BIGNUM* value, const BIGNUM* operand) {
                        // With no quotient wanted, BN_div gives only the remainder, which takes
                        // the sign of this number: -7 mod 3 gives -1.
                        return BN_div(nullptr, value, _value, operand, _context);
                    });
}

QDResult QDBigInt::modExp(const std::shared_ptr<IBigInt>& exponent, const std::shared_ptr<IBigInt>& modulus,
                          std::shared_ptr<IBigInt>& result) {
    if (!_libraryMgr->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    if (exponent == nullptr) {
        return QD_ERROR_RETURNED(QDResult(QDError::eBadParameter, "The exponent may not be NULL"));
    }
    if (modulus == nullptr) {
        return QD_ERROR_RETURNED(QDResult(QDError::eBadParameter, "The modulus may not be NULL"));
    }
    const BIGNUM* power = nullptr;
    QD_RETURN_IF_ERROR(_bignumOf(exponent, power));
    const BIGNUM* divisor = nullptr;
    QD_RETURN_IF_ERROR(_bignumOf(modulus, divisor));
    BIGNUM* target = nullptr;
    QD_RETURN_IF_ERROR(_resultBignum(result, target));
    // BN_mod_exp uses the shared BN_CTX. As with the other operations, result may be this number,
    // the exponent or the modulus.
    return computeInto(target,
                       [&](BIGNUM* value) { return BN_mod_exp(value, _value, power, divisor, _context); });
}

bool QDBigInt::equals(const std::shared_ptr<IBigInt>& other) const {
    QD_REQUIRE(other != nullptr);
    QD_REQUIRE(_libraryMgr->isStarted());
    // Comparison needs the other number's BIGNUM, so a number of another IBigInt class is a failed
    // requirement rather than an unequal answer.
    const auto* otherNumber = dynamic_cast<const QDBigInt*>(other.get());
    QD_REQUIRE(otherNumber != nullptr);
    return BN_cmp(_value, otherNumber->_value) == 0;
}

bool QDBigInt::isZero() const {
    return BN_is_zero(_value) != 0;
}

bool QDBigInt::isOne() const {
    return BN_is_one(_value) != 0;
}

QDResult QDBigInt::_bignumOf(const std::shared_ptr<IBigInt>& number, const BIGNUM*& bignum) {
    // Only QDBigInt operands can be reached, and any other IBigInt fails as a bad parameter.
    const auto* bigInt = dynamic_cast<const QDBigInt*>(number.get());
    QD_CHECK_PARAMETER(bigInt != nullptr);
    bignum = bigInt->_value;
    return QDError::eNoError;
}

template <class Compute>
QDResult QDBigInt::_operate(const std::shared_ptr<IBigInt>& other, const char* nullText,
                            std::shared_ptr<IBigInt>& result, Compute compute) {
    const BIGNUM* operand = nullptr;
    BIGNUM* target = nullptr;
    QDResult prepared = _prepareOperation(other, nullText, operand, result, target);
    if (prepared._isQDResultError()) {
        return prepared;
    }
    return computeInto(target, [&](BIGNUM* value) { return compute(value, operand); });
}

QDResult QDBigInt::_prepareOperation(const std::shared_ptr<IBigInt>& other, const char* nullText,
                                     const BIGNUM*& operand, std::shared_ptr<IBigInt>& result,
                                     BIGNUM*& target) const {
    if (!_libraryMgr->isStarted()) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    if (other == nullptr) {
        // The caller's text is passed through "%s", so it is never taken as a format.
        return QD_ERROR_RETURNED(QDResult(QDError::eBadParameter, "%s", nullText));
    }
    QD_RETURN_IF_ERROR(_bignumOf(other, operand));
    QD_RETURN_IF_ERROR(_resultBignum(result, target));
    return QDError::eNoError;
}

QDResult QDBigInt::_resultBignum(std::shared_ptr<IBigInt>& result, BIGNUM*& bignum) {
    // create leaves a non-null result as it is and fills a null one, so the result is either
    // reused or made here. Either way it must be a QDBigInt.
    QD_RETURN_IF_ERROR(create(result));
    auto* bigInt = dynamic_cast<QDBigInt*>(result.get());
    QD_CHECK_PARAMETER(bigInt != nullptr);
    bignum = bigInt->_value;
    return QDError::eNoError;
}

}  // namespace openssl
}  // namespace kelcrypto
