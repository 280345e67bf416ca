/*
 * Holds one JSON number as a kind tag plus a union with one member per kind: assignment sets both
 * together, traverse hands the member to the handler call of its kind, and the getters convert.
 * The integer getters check the range through getInteger and refuse doubles, while getDouble never
 * fails. A comparison treats both sides as doubles when either one is a double, and otherwise goes
 * through compareIntegers, which orders integers of any kind by their value.
 */
#include "qdrt/json/JsonNumber.h"

#include <limits>
#include <type_traits>
#include <utility>

#include "qdrt/json/IJsonContentHandler.h"

namespace foundation::json {

JsonNumber& JsonNumber::operator=(int32_t v) {
    kind = kInt32;
    value.i32 = v;
    return *this;
}

JsonNumber& JsonNumber::operator=(uint32_t v) {
    kind = kUInt32;
    value.u32 = v;
    return *this;
}

JsonNumber& JsonNumber::operator=(int64_t v) {
    kind = kInt64;
    value.i64 = v;
    return *this;
}

JsonNumber& JsonNumber::operator=(uint64_t v) {
    kind = kUInt64;
    value.u64 = v;
    return *this;
}

JsonNumber& JsonNumber::operator=(double v) {
    kind = kDouble;
    value.f64 = v;
    return *this;
}

// The setters never fail; each answers 2000.
QDResultCode JsonNumber::setInt32(int32_t v) {
    *this = v;
    return QDError::eNoError;
}

QDResultCode JsonNumber::setUInt32(uint32_t v) {
    *this = v;
    return QDError::eNoError;
}

QDResultCode JsonNumber::setInt64(int64_t v) {
    *this = v;
    return QDError::eNoError;
}

QDResultCode JsonNumber::setUInt64(uint64_t v) {
    *this = v;
    return QDError::eNoError;
}

QDResultCode JsonNumber::setDouble(double v) {
    *this = v;
    return QDError::eNoError;
}

void JsonNumber::swap(JsonNumber& other) {
    // Swapping the whole union moves whichever member is in use without needing to know the kind.
    std::swap(kind, other.kind);
    std::swap(value, other.value);
}

// Example: a uint32_t 3000000000 read as int32_t gives eTooLong and leaves out untouched; read as
// int64_t it gives the number.
QDResultCode JsonNumber::getInt32(int32_t& out) const {
    return getInteger(out);
}

QDResultCode JsonNumber::getUInt32(uint32_t& out) const {
    return getInteger(out);
}

QDResultCode JsonNumber::getInt64(int64_t& out) const {
    return getInteger(out);
}

QDResultCode JsonNumber::getUInt64(uint64_t& out) const {
    return getInteger(out);
}

// Never fails; integers above 2^53 can come back rounded, so a uint64_t 2^53+1 reads as 2^53.
QDResultCode JsonNumber::getDouble(double& out) const {
    if (kind == kDouble) {
        out = value.f64;
    } else if (isSignedInteger()) {
        out = static_cast<double>(signedValue());
    } else {
        out = static_cast<double>(unsignedValue());
    }
    return QDError::eNoError;
}

void JsonNumber::traverse(IJsonContentHandler& handler) const {
    switch (kind) {
        case kInt32:
            handler.int32Value(value.i32);
            break;
        case kUInt32:
            handler.uint32Value(value.u32);
            break;
        case kInt64:
            handler.int64Value(value.i64);
            break;
        case kUInt64:
            handler.uint64Value(value.u64);
            break;
        case kDouble:
            handler.doubleValue(value.f64);
            break;
    }
}

bool operator==(const JsonNumber& a, const JsonNumber& b) {
    // When either side is a double both are compared as doubles, so rounding above 2^53 applies:
    // an int64_t 2^53+1 equals a double 2^53. nan equals nothing, itself included.
    if (a.isDouble() || b.isDouble()) {
        double x = 0;
        double y = 0;
        a.getDouble(x);
        b.getDouble(y);
        return x == y;
    }
    return JsonNumber::compareIntegers(a, b) == 0;
}

bool operator<(const JsonNumber& a, const JsonNumber& b) {
    if (a.isDouble() || b.isDouble()) {
        double x = 0;
        double y = 0;
        a.getDouble(x);
        b.getDouble(y);
        return x < y;
    }
    return JsonNumber::compareIntegers(a, b) < 0;
}

template <typename T>
QDResultCode JsonNumber::getInteger(T& out) const {
    // A double is refused whatever its value, even 1.0.
    if (kind == kDouble) {
        return QDError::eTooLong;
    }
    if (isSignedInteger()) {
        const int64_t v = signedValue();
        if constexpr (std::is_signed_v<T>) {
            // Example: an int64_t -5 fits int32_t and is stored; for an unsigned T the next branch
            // refuses it.
            if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
                return QDError::eTooLong;
            }
        } else {
            // Negatives are refused before the cast, where they would wrap to huge unsigned
            // values.
            if (v < 0 || static_cast<uint64_t>(v) > std::numeric_limits<T>::max()) {
                return QDError::eTooLong;
            }
        }
        out = static_cast<T>(v);
    } else {
        const uint64_t v = unsignedValue();
        // T's maximum is widened to uint64_t so the comparison is unsigned; a uint64_t 3000000000
        // read as int32_t fails, being above 2147483647.
        if (v > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
            return QDError::eTooLong;
        }
        out = static_cast<T>(v);
    }
    return QDError::eNoError;
}

int JsonNumber::compareIntegers(const JsonNumber& a, const JsonNumber& b) {
    // Split each side by sign: negative values compare as signed, all others as unsigned, and every
    // negative value lies below every other one.
    const bool aNegative = a.isSignedInteger() && a.signedValue() < 0;
    const bool bNegative = b.isSignedInteger() && b.signedValue() < 0;
    // Example: int64_t -1 against the uint64_t maximum; only the first is negative, so -1 comes
    // first whatever the kinds.
    if (aNegative != bNegative) {
        return aNegative ? -1 : 1;
    }
    if (aNegative) {
        const int64_t x = a.signedValue();
        const int64_t y = b.signedValue();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // A non-negative signed value keeps its value as uint64_t, so a uint32_t 5 and an int64_t 5
    // compare equal.
    const uint64_t x = a.isSignedInteger() ? static_cast<uint64_t>(a.signedValue()) : a.unsignedValue();
    const uint64_t y = b.isSignedInteger() ? static_cast<uint64_t>(b.signedValue()) : b.unsignedValue();
    return x < y ? -1 : (y < x ? 1 : 0);
}

}  // namespace foundation::json
