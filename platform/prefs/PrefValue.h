// One stored preference value. Values keep their kind, so that a number written is read back as a
// number and bytes as bytes: text (UTF-8), a signed 64-bit number, bytes, a list of values, a dictionary
// of values by text key, or a date. A plain value type with deep copies; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform::prefs {

// A moment, in milliseconds since 1970-01-01 00:00:00 UTC.
struct PrefDate {
    int64_t utcMilliseconds = 0;

    bool operator==(const PrefDate& other) const { return utcMilliseconds == other.utcMilliseconds; }
};

class PrefValue {
public:
    // In the order of the alternatives below.
    enum class Kind { kText, kNumber, kData, kList, kDictionary, kDate };

    // Keys are UTF-8 and may be empty.
    using Dictionary = std::map<std::string, PrefValue>;

    static PrefValue text(std::string utf8) { return PrefValue(std::in_place_index<0>, std::move(utf8)); }
    static PrefValue number(int64_t value) { return PrefValue(std::in_place_index<1>, value); }
    static PrefValue data(std::vector<uint8_t> bytes) {
        return PrefValue(std::in_place_index<2>, std::move(bytes));
    }
    static PrefValue list(std::vector<PrefValue> items) {
        return PrefValue(std::in_place_index<3>, std::move(items));
    }
    static PrefValue dictionary(Dictionary entries) {
        return PrefValue(std::in_place_index<4>, std::move(entries));
    }
    static PrefValue date(PrefDate moment) { return PrefValue(std::in_place_index<5>, moment); }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    // The value when it is of that kind, else null.
    const std::string* asText() const { return std::get_if<0>(&value_); }
    const int64_t* asNumber() const { return std::get_if<1>(&value_); }
    const std::vector<uint8_t>* asData() const { return std::get_if<2>(&value_); }
    const std::vector<PrefValue>* asList() const { return std::get_if<3>(&value_); }
    const Dictionary* asDictionary() const { return std::get_if<4>(&value_); }
    const PrefDate* asDate() const { return std::get_if<5>(&value_); }

    bool operator==(const PrefValue& other) const { return value_ == other.value_; }
    bool operator!=(const PrefValue& other) const { return !(*this == other); }

private:
    using Storage = std::variant<std::string, int64_t, std::vector<uint8_t>, std::vector<PrefValue>,
                                 Dictionary, PrefDate>;

    // Builds the alternative in place: GCC 12 at -O3 takes the destruction of a moved-from temporary
    // variant for a read of uninitialised members.
    template <size_t Index, class T>
    PrefValue(std::in_place_index_t<Index> index, T&& value) : value_(index, std::forward<T>(value)) {}

    Storage value_;
};

// The values of one domain in one scope, by key. Keys are UTF-8 and may be empty.
using PrefTable = std::map<std::string, PrefValue>;

}  // namespace platform::prefs
