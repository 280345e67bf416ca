// A JSON number that remembers how it was stored: as a 32- or 64-bit integer, signed or unsigned,
// or as a double. The integer getters convert between the integer kinds only when the value fits,
// and never hand out a stored double; comparisons work on the mathematical value across kinds.
//
// A plain value type: no references, no locks.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResultCode.h"

namespace foundation::json {

class IJsonContentHandler;
class JsonValueData;

class JsonNumber {
public:
    enum Kind : uint32_t { kInt32 = 0, kUInt32 = 1, kInt64 = 2, kUInt64 = 3, kDouble = 4 };

    JsonNumber(int32_t value) { *this = value; }
    JsonNumber(uint32_t value) { *this = value; }
    JsonNumber(int64_t value) { *this = value; }
    JsonNumber(uint64_t value) { *this = value; }
    JsonNumber(double value) { *this = value; }

    JsonNumber& operator=(int32_t value);
    JsonNumber& operator=(uint32_t value);
    JsonNumber& operator=(int64_t value);
    JsonNumber& operator=(uint64_t value);
    JsonNumber& operator=(double value);

    // Each sets kind and value; always 2000.
    QDResultCode setInt32(int32_t value);
    QDResultCode setUInt32(uint32_t value);
    QDResultCode setInt64(int64_t value);
    QDResultCode setUInt64(uint64_t value);
    QDResultCode setDouble(double value);

    void swap(JsonNumber& other);

    Kind getKind() const { return kind; }
    bool isInt32() const { return kind == kInt32; }
    bool isUInt32() const { return kind == kUInt32; }
    bool isInt64() const { return kind == kInt64; }
    bool isUInt64() const { return kind == kUInt64; }
    bool isDouble() const { return kind == kDouble; }
    bool isSignedInteger() const { return kind == kInt32 || kind == kInt64; }

    // 2000 with the value converted, or 2033 (eTooLong) when it does not fit the requested type or
    // is a double asked for as an integer; the output is untouched on failure. getDouble always
    // succeeds (a 64-bit integer gives the nearest double).
    QDResultCode getInt32(int32_t& out) const;
    QDResultCode getUInt32(uint32_t& out) const;
    QDResultCode getInt64(int64_t& out) const;
    QDResultCode getUInt64(uint64_t& out) const;
    QDResultCode getDouble(double& out) const;

    // Calls exactly one of the handler's number operations, chosen by kind.
    void traverse(IJsonContentHandler& handler) const;

    // Integers compare by mathematical value whatever their kinds; with a double on either side
    // both are compared as doubles (so a NaN is neither equal to nor below anything).
    friend bool operator==(const JsonNumber& a, const JsonNumber& b);
    friend bool operator<(const JsonNumber& a, const JsonNumber& b);

private:
    // Value data keeps the kind and the value apart, to pack them closer.
    friend class JsonValueData;

    union Value {
        int32_t i32;
        uint32_t u32;
        int64_t i64;
        uint64_t u64;
        double f64;
    };

    JsonNumber(Kind storedKind, Value storedValue) : kind(storedKind), value(storedValue) {}

    // The shared rule of the integer getters.
    template <typename T>
    QDResultCode getInteger(T& out) const;

    // A signed kind's value, widened; a negative result means the number is below every unsigned one.
    int64_t signedValue() const { return kind == kInt32 ? value.i32 : value.i64; }
    uint64_t unsignedValue() const { return kind == kUInt32 ? value.u32 : value.u64; }
    // -1, 0 or 1: the order of two integers of any kinds by mathematical value.
    static int compareIntegers(const JsonNumber& a, const JsonNumber& b);

    Kind kind;  // which member of value is live
    Value value;
};

}  // namespace foundation::json
