// How good a connection spec is: a level (what kind of way it is) and a count (how often it was
// found). Its value is level + count, 32-bit and wrapping; comparisons use the value only.
#pragma once

#include <cstdint>

namespace sockets::jinet {

class JSpecRank {
public:
    // Level 0, count 0.
    JSpecRank() = default;
    // The level, count 1.
    explicit JSpecRank(uint32_t level) : level(level), count(1) {}

    // The level raised by 2 with first and then by 1 with second: how detectors favour a candidate.
    static JSpecRank withBonus(const JSpecRank& rank, bool first, bool second);

    uint32_t getValue() const { return level + count; }
    bool operator==(const JSpecRank& other) const { return getValue() == other.getValue(); }
    bool operator<(const JSpecRank& other) const { return getValue() < other.getValue(); }
    bool operator>(const JSpecRank& other) const { return getValue() > other.getValue(); }

    // The larger of the two levels; the counts added.
    JSpecRank& operator+=(const JSpecRank& other);
    JSpecRank operator+(const JSpecRank& other) const;

    // The level read as a signed number plus delta; a negative outcome gives 0.
    void addToLevel(int32_t delta);

    uint32_t level = 0;
    uint32_t count = 0;
};

}  // namespace sockets::jinet
