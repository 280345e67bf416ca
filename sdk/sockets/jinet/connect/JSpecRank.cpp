#include "sockets/jinet/connect/JSpecRank.h"

#include <algorithm>

namespace sockets::jinet {

JSpecRank JSpecRank::withBonus(const JSpecRank& rank, bool first, bool second) {
    JSpecRank raised = rank;
    if (first) {
        raised.level += 2;
    }
    if (second) {
        raised.level += 1;
    }
    return raised;
}

JSpecRank& JSpecRank::operator+=(const JSpecRank& other) {
    level = std::max(level, other.level);
    count += other.count;
    return *this;
}

JSpecRank JSpecRank::operator+(const JSpecRank& other) const {
    JSpecRank sum = *this;
    sum += other;
    return sum;
}

void JSpecRank::addToLevel(int32_t delta) {
    // Both below 2^31 in magnitude, so the 64-bit sum neither wraps nor leaves the u32 range.
    const int64_t sum = static_cast<int64_t>(static_cast<int32_t>(level)) + delta;
    level = sum < 0 ? 0 : static_cast<uint32_t>(sum);
}

}  // namespace sockets::jinet
