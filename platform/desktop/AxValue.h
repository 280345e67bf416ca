// The values accessibility attributes carry: an element handle, a text range, a date, and the variant
// that holds any attribute's value. Plain values, copied freely; an element handle names an object in
// another process and stays valid as a name even after that object is gone.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <variant>

namespace platform::desktop {

// One accessible object: the process it belongs to, its connection on the accessibility bus and its
// object path. An application element has only the process; its connection is found at each use.
struct AxElement {
    pid_t pid = 0;     // the owning process; 0 for none
    std::string bus;   // unique bus name; empty for an application element
    std::string path;  // object path; empty for an application element

    bool isApplication() const { return bus.empty(); }
    bool operator==(const AxElement& other) const {
        return pid == other.pid && bus == other.bus && path == other.path;
    }
};

// A range of characters: the first one's index and the count, both in characters.
struct AxRange {
    uint64_t location = 0;
    uint64_t length = 0;

    bool operator==(const AxRange& other) const {
        return location == other.location && length == other.length;
    }
};

// A moment as seconds since 1970-01-01 00:00:00 UTC.
struct AxDate {
    double secondsSince1970 = 0;

    bool operator==(const AxDate& other) const { return secondsSince1970 == other.secondsSince1970; }
};

// An attribute's value: a boolean, a whole number (check states), a number, a text, a date or a range.
using AxValue = std::variant<bool, int64_t, double, std::string, AxDate, AxRange>;

}  // namespace platform::desktop
