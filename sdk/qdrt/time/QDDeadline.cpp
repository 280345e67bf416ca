#include "qdrt/time/QDDeadline.h"

#include <utility>

#include "qdrt/time/QDTime.h"

namespace {

constexpr uint32_t kInfiniteRemaining = 0xFFFFFFFF;

// The uptime clock. It holds no state, so every deadline made without a provider shares one.
class QDTimeBasedProvider : public IDeadlineTimeProvider {
public:
    uint32_t now() override { return QDTime::getUptimeMilliseconds(); }
};

// Never destroyed: a thread still running while the process exits (a pool's worker waiting for its
// next task, say) still finds it.
IDeadlineTimeProviderPtr defaultProvider() {
    static const IDeadlineTimeProviderPtr* const provider =
        new IDeadlineTimeProviderPtr(std::make_shared<QDTimeBasedProvider>());
    return *provider;
}

}  // namespace

QDDeadline::QDDeadline() : provider(defaultProvider()) {}

QDDeadline::QDDeadline(int32_t timeoutMs) : provider(defaultProvider()) {
    reset(timeoutMs);
}

QDDeadline::QDDeadline(IDeadlineTimeProviderPtr provider)
    : provider(provider ? std::move(provider) : defaultProvider()) {}

QDDeadline::QDDeadline(int32_t timeoutMs, IDeadlineTimeProviderPtr provider)
    : provider(provider ? std::move(provider) : defaultProvider()) {
    reset(timeoutMs);
}

QDDeadline::QDDeadline(int32_t timeoutMs, IDeadlineTimeProviderPtr provider, uint32_t nowMs)
    : provider(provider ? std::move(provider) : defaultProvider()) {
    reset(timeoutMs, nowMs);
}

void QDDeadline::reset(int32_t timeoutMs) {
    // Only a finite deadline needs the clock.
    reset(timeoutMs, timeoutMs > 0 ? provider->now() : 0);
}

void QDDeadline::reset(int32_t timeoutMs, uint32_t nowMs) {
    if (timeoutMs < 0) {
        kind = Kind::eInfinite;
    } else if (timeoutMs == 0) {
        kind = Kind::eImmediate;
    } else {
        kind = Kind::eFinite;
        expiry = nowMs + static_cast<uint32_t>(timeoutMs);
    }
}

bool QDDeadline::isExpired() const {
    switch (kind) {
        case Kind::eImmediate:
            return true;
        case Kind::eFinite:
            return static_cast<int32_t>(expiry - provider->now()) <= 0;
        case Kind::eInfinite:
            break;
    }
    return false;
}

uint32_t QDDeadline::getRemaining() const {
    switch (kind) {
        case Kind::eImmediate:
            return 0;
        case Kind::eFinite:
            return getFiniteRemaining();
        case Kind::eInfinite:
            break;
    }
    return kInfiniteRemaining;
}

uint32_t QDDeadline::getRemaining(uint32_t cap) const {
    switch (kind) {
        case Kind::eImmediate:
            return 0;
        case Kind::eFinite: {
            const uint32_t remaining = getFiniteRemaining();
            return remaining < cap ? remaining : cap;
        }
        case Kind::eInfinite:
            break;
    }
    return cap;
}

uint32_t QDDeadline::getFiniteRemaining() const {
    // The wrapped difference read as signed: a passed deadline gives a negative number.
    const int32_t remaining = static_cast<int32_t>(expiry - provider->now());
    return remaining > 0 ? static_cast<uint32_t>(remaining) : 0;
}
