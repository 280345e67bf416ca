// Remembers for a while which certificate chains a trust store accepted, so that a server met again
// costs the handshake's verification one digest instead of a new evaluation of its chain (as a
// browser's verifier caches its verdicts). A chain is known by the SHA-256 digest of its DER blocks.
// An entry lasts at most 30 minutes and never beyond the end of the validity of the certificates it
// was remembered with; the oldest entry goes when 256 are held. Only acceptance is remembered: a
// refused chain is evaluated again every time. The operating system's store has one process-wide
// cache; each TLS context has one for its embedded roots. Every operation takes the cache's lock, so
// any thread may use it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>

#include "qdrt/time/IDeadlineTimeProvider.h"
#include "qdrt/time/QDDeadline.h"

class QDMemBlock;

namespace linksec::stream::openssl {

class CChainTrustCache {
public:
    using Key = std::array<uint8_t, 32>;

    // The longest an acceptance is remembered: 30 minutes.
    static constexpr uint32_t kLifetimeMs = 30 * 60 * 1000;
    // The most chains remembered at once.
    static constexpr size_t kCapacity = 256;

    // The cache of the operating system's store, on the uptime clock.
    static CChainTrustCache& ofOsStore();

    // A cache on clock (null: the uptime clock).
    explicit CChainTrustCache(IDeadlineTimeProviderPtr clock);
    CChainTrustCache(const CChainTrustCache&) = delete;
    CChainTrustCache& operator=(const CChainTrustCache&) = delete;

    // The key of a chain: the digest of each block's size and bytes, leaf first. False when no
    // digest can be made (the chain is then not cached).
    static bool keyOf(const QDMemBlock& leaf, const std::list<std::shared_ptr<QDMemBlock>>& chain, Key& out);

    // Whether the chain was accepted less than its lifetime ago; forgets it once that has passed.
    bool isTrusted(const Key& key);
    // Remembers the chain as accepted for lifetimeMs, at most kLifetimeMs; nothing for 0.
    void rememberTrusted(const Key& key, uint32_t lifetimeMs);

private:
    struct Entry {
        Key key;
        QDDeadline expiry;  // when the acceptance is forgotten
    };

    IDeadlineTimeProviderPtr _clock;  // shared with every entry's deadline; null: the uptime clock
    std::mutex _lock;                 // guards _entries
    std::deque<Entry> _entries;       // oldest first; at most kCapacity
};

}  // namespace linksec::stream::openssl
