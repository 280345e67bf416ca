// A time-out turned into a point on the uptime clock: immediate (already passed), finite, or
// infinite (never passes). Arithmetic is 32-bit and wraps, so a finite deadline lies at most
// 2^31 - 1 ms (about 24.8 days) ahead and stays right across the wrap of the 32-bit clock.
// A value used by one thread at a time; copies share the time provider.
#pragma once

#include <cstdint>

#include "qdrt/time/IDeadlineTimeProvider.h"

class QDDeadline {
public:
    // Immediate, on the uptime clock.
    QDDeadline();
    // A negative time-out (every unsigned 0x80000000 or more, the wait-for-ever 0xFFFFFFFF among
    // them) is infinite, 0 is immediate, anything else is finite.
    explicit QDDeadline(int32_t timeoutMs);
    // Immediate, on the given clock (an empty pointer means the uptime clock).
    explicit QDDeadline(IDeadlineTimeProviderPtr provider);
    QDDeadline(int32_t timeoutMs, IDeadlineTimeProviderPtr provider);
    // As the one before, counted from nowMs, a reading of provider's clock already taken.
    QDDeadline(int32_t timeoutMs, IDeadlineTimeProviderPtr provider, uint32_t nowMs);

    // Sets the deadline anew from a time-out, by the constructors' rule, on this deadline's clock.
    void reset(int32_t timeoutMs);
    // As reset, counted from nowMs, a reading of this deadline's clock already taken.
    void reset(int32_t timeoutMs, uint32_t nowMs);

    // True once less than 1 ms is left; always for an immediate deadline, never for an infinite one.
    bool isExpired() const;
    // Milliseconds left: 0xFFFFFFFF when infinite, 0 when immediate or passed.
    uint32_t getRemaining() const;
    // As getRemaining, but never more than cap (an infinite deadline answers cap).
    uint32_t getRemaining(uint32_t cap) const;
    // The time left of a finite deadline (0 when passed), whatever the kind.
    uint32_t getFiniteRemaining() const;

private:
    enum class Kind : uint32_t { eImmediate = 0, eFinite = 1, eInfinite = 2 };

    // Point on the provider's clock, ms modulo 2^32, at which a finite deadline passes; stale
    // (and unused) while the deadline is immediate or infinite.
    uint32_t expiry = 0;
    Kind kind = Kind::eImmediate;
    // Never null.
    IDeadlineTimeProviderPtr provider;
};
