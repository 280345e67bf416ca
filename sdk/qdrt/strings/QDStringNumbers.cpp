// QDString from numbers and numbers from QDString.
#include "qdrt/strings/QDString.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/strings/QDCRTStrings.h"

namespace {

// Precisions from 18 on ask for digits a double does not have.
constexpr uint8_t kMaxPrecision = 17;
// "%.17g" of any double fits with room to spare.
constexpr size_t kNumberRealTextSize = 64;

// Bounds checked by parseInteger. Radix 0, which strto* treats as detect-from-prefix, is refused
// here.
constexpr int32_t kNumberMinRadix = 2;
constexpr int32_t kNumberMaxRadix = 36;

// In radix 10 the signed conversion keeps the minus sign. Any other radix converts the value cast
// to unsigned, so -1 in radix 16 is converted as 4294967295.
QDResultCode numberText(int32_t value, uint32_t radix, char* text) {
    return radix == 10 ? qdItoa(value, text, kQDNumberTextSize)
                       : qdUtoa(static_cast<uint32_t>(value), text, kQDNumberTextSize, radix);
}

// An unsigned value has no sign to keep, so the radix is passed straight through.
QDResultCode numberText(uint32_t value, uint32_t radix, char* text) {
    return qdUtoa(value, text, kQDNumberTextSize, radix);
}

// Same rule as the 32-bit form: the sign is kept only in radix 10.
QDResultCode numberText(int64_t value, uint32_t radix, char* text) {
    return radix == 10 ? qdI64toa(value, text, kQDNumberTextSize)
                       : qdUi64toa(static_cast<uint64_t>(value), text, kQDNumberTextSize, radix);
}

QDResultCode numberText(uint64_t value, uint32_t radix, char* text) {
    return qdUi64toa(value, text, kQDNumberTextSize, radix);
}

// The number's text into a zeroed buffer that holds any number, then into the string.
template <typename Value>
void assignNumber(QDString& string, Value value, uint32_t radix) {
    // Because the buffer starts zeroed, it is still terminated when the insert below runs after a
    // failed conversion.
    char text[kQDNumberTextSize] = {};
    // A failure is only reported at level 3 and construction goes on, since a constructor cannot
    // return a result.
    qdReportResultIfError(3, QDResult(numberText(value, radix, text)), QD_LOCATION);
    qdReportResultIfError(3, string._insert(text, QDString::npos, QDString::npos), QD_LOCATION);
}

// The text in messages about this string: a secret never goes into a result text.
const char* shownText(const QDString& text) {
    return text.isSecure() ? "(secure)" : text.c_str();
}

// Runs one of the strto* functions over the text; 2005 for a bad radix, 2017 when no digit was read.
template <typename Value, typename Parse>
QDResult parseInteger(const QDString& text, int32_t radix, Value& out, Parse parse) {
    // Checked before parsing, so out keeps its earlier value when the radix is bad.
    if (radix < kNumberMinRadix || radix > kNumberMaxRadix) {
        return QDResult(QDError::eBadParameter, "Radix %d in %s", radix, QD_LOCATION_TEXT);
    }
    char* end = nullptr;
    // No range check: the 32-bit forms keep the low 32 bits, callers check ranges.
    out = static_cast<Value>(parse(text.c_str(), &end, radix));
    // end stays at the start when no digit was read, as with "" or "abc". out has already been
    // written by then, with 0.
    if (end == text.c_str()) {
        return QDResult(QDError::eBadFormat, "String \"%s\" not a number in %s", shownText(text),
                        QD_LOCATION_TEXT);
    }
    return QDError::eNoError;
}

}  // namespace

// Each number constructor points data_ at inlineByte_ before inserting the number's text.
QDString::QDString(int32_t value, uint32_t radix) : data_(&inlineByte_) {
    assignNumber(*this, value, radix);
}

QDString::QDString(uint32_t value, uint32_t radix) : data_(&inlineByte_) {
    assignNumber(*this, value, radix);
}

// long and long long are both widened to the 64-bit path, whatever the width of long.
QDString::QDString(long value, uint32_t radix) : data_(&inlineByte_) {
    assignNumber(*this, static_cast<int64_t>(value), radix);
}

QDString::QDString(unsigned long value, uint32_t radix) : data_(&inlineByte_) {
    assignNumber(*this, static_cast<uint64_t>(value), radix);
}

QDString::QDString(long long value, uint32_t radix) : data_(&inlineByte_) {
    assignNumber(*this, static_cast<int64_t>(value), radix);
}

QDString::QDString(unsigned long long value, uint32_t radix) : data_(&inlineByte_) {
    assignNumber(*this, static_cast<uint64_t>(value), radix);
}

// QD_REQUIRE keeps precision in 0..17. "%.*g" switches to an exponent when needed: 2500.0 at
// precision 2 gives "2.5e+03".
QDString::QDString(double value, uint8_t precision) : data_(&inlineByte_) {
    QD_REQUIRE(precision <= kMaxPrecision);
    char text[kNumberRealTextSize];
    std::snprintf(text, sizeof text, "%.*g", static_cast<int>(precision), value);
    const QDResult result = _insert(text, npos, npos);
    // Only logged: the constructor has no way to return the failure.
    if (result._isQDResultError()) {
        result.logError("Failure in QDString(real64) constructor");
    }
}

// The stream takes the locale's decimal separator, unlike the snprintf form, which follows the C
// library's current locale.
QDString::QDString(double value, uint8_t precision, const std::locale& locale) : data_(&inlineByte_) {
    QD_REQUIRE(precision <= kMaxPrecision);
    std::ostringstream stream;
    stream.imbue(locale);
    stream.precision(precision);
    stream << value;
    const std::string text = stream.str();
    const QDResult result = _insert(text.c_str(), npos, text.size());
    if (result._isQDResultError()) {
        result.logError("Failure in QDString(real64, locale) constructor");
    }
}

// strtol's result is cut to uint32_t inside the lambda, so the cast in parseInteger keeps the low
// 32 bits.
QDResult QDString::toInt32(int32_t& out, int32_t radix) const {
    return parseInteger(*this, radix, out, [](const char* text, char** end, int base) {
        return static_cast<uint32_t>(std::strtol(text, end, base));
    });
}

// strtoul negates a leading minus, so "-1" comes out as 0xFFFFFFFF.
QDResult QDString::toUInt32(uint32_t& out, int32_t radix) const {
    return parseInteger(*this, radix, out, [](const char* text, char** end, int base) {
        return static_cast<uint32_t>(std::strtoul(text, end, base));
    });
}

// The 64-bit forms pass strtoll and strtoull directly, with no narrowing.
QDResult QDString::toInt64(int64_t& out, int32_t radix) const {
    return parseInteger(*this, radix, out, std::strtoll);
}

QDResult QDString::toUInt64(uint64_t& out, int32_t radix) const {
    return parseInteger(*this, radix, out, std::strtoull);
}

// An empty string fails early with the same message a non-number gets, and a secure text is hidden
// in it.
QDResult QDString::toReal64(double& out) const {
    if (getLength() == 0 || !parseReal64(out)) {
        return QDResult(QDError::eBadFormat, "String \"%s\" not a number in %s", shownText(*this),
                        QD_LOCATION_TEXT);
    }
    return QDError::eNoError;
}

// noexcept bool form for callers that need no result text. strtod reads the longest leading
// number: " 2.5e3x" gives 2500, while "e5" reads nothing and returns false.
bool QDString::parseReal64(double& out) const noexcept {
    if (getLength() == 0) {
        return false;
    }
    char* end = nullptr;
    out = std::strtod(data_, &end);
    return end != data_;
}
