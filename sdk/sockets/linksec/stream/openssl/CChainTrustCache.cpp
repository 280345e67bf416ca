/*
 * Turns a certificate chain into a 32-byte SHA-256 key and keeps a small, lock-guarded list of
 * keys with deadlines, oldest first. keyOf is static and needs no cache object: a caller digests
 * the chain, asks isTrusted, and after its own successful evaluation calls rememberTrusted. An
 * expired entry stays until its key is looked up or remembered again, or until capacity pushes it
 * out.
 */
#include "sockets/linksec/stream/openssl/CChainTrustCache.h"

#include <openssl/evp.h>

#include <algorithm>
#include <utility>

#include "qdrt/memory/QDMemBlock.h"

namespace linksec::stream::openssl {

namespace {

// Frees the digest context on every return from keyOf, whether it failed or not.
struct DigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// The block's size (8 bytes, most significant first) and its bytes, so that no two chains of
// different blocks give the same input.
bool digestBlock(EVP_MD_CTX* context, const QDMemBlock& block) {
    uint8_t size[8];
    const uint64_t bytes = block.getSize();
    for (size_t i = 0; i < sizeof(size); ++i) {
        // The size is written big-endian: i = 0 shifts by 56 and i = 7 by 0, so a 300-byte block
        // gives six zero bytes, then 0x01 and 0x2C.
        size[i] = static_cast<uint8_t>(bytes >> (8 * (sizeof(size) - 1 - i)));
    }
    return EVP_DigestUpdate(context, size, sizeof(size)) == 1 &&
           EVP_DigestUpdate(context, block.getData(), block.getSize()) == 1;
}

}  // namespace

CChainTrustCache& CChainTrustCache::ofOsStore() {
    static CChainTrustCache cache(nullptr);
    return cache;
}

CChainTrustCache::CChainTrustCache(IDeadlineTimeProviderPtr clock) : _clock(std::move(clock)) {}

bool CChainTrustCache::keyOf(const QDMemBlock& leaf, const std::list<std::shared_ptr<QDMemBlock>>& chain,
                             Key& out) {
    std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    if (context == nullptr || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
        !digestBlock(context.get(), leaf)) {
        return false;
    }
    for (const std::shared_ptr<QDMemBlock>& block : chain) {
        // A null block makes the whole chain uncacheable instead of being skipped, so a chain with
        // a null never shares a key with the same chain without it.
        if (block == nullptr || !digestBlock(context.get(), *block)) {
            return false;
        }
    }
    unsigned int size = 0;
    // The size check makes sure all 32 bytes of out were written.
    return EVP_DigestFinal_ex(context.get(), out.data(), &size) == 1 && size == out.size();
}

bool CChainTrustCache::isTrusted(const Key& key) {
    std::lock_guard<std::mutex> guard(_lock);
    const auto found =
        std::find_if(_entries.begin(), _entries.end(), [&](const Entry& entry) { return entry.key == key; });
    if (found == _entries.end()) {
        return false;
    }
    if (found->expiry.isExpired()) {
        _entries.erase(found);
        return false;
    }
    return true;
}

void CChainTrustCache::rememberTrusted(const Key& key, uint32_t lifetimeMs) {
    if (lifetimeMs == 0) {
        return;
    }
    // The deadline is fixed before waiting for the lock. The cap keeps the cast to int32_t in
    // range, since any lifetime above 1,800,000 ms becomes 1,800,000.
    const QDDeadline expiry(static_cast<int32_t>(std::min(lifetimeMs, kLifetimeMs)), _clock);
    std::lock_guard<std::mutex> guard(_lock);
    const auto found =
        std::find_if(_entries.begin(), _entries.end(), [&](const Entry& entry) { return entry.key == key; });
    // Erasing a known key and pushing it back moves it to the newest end, so renewing it also
    // delays its eviction.
    if (found != _entries.end()) {
        _entries.erase(found);
    } else if (_entries.size() == kCapacity) {
        _entries.pop_front();
    }
    _entries.push_back(Entry{key, expiry});
}

}  // namespace linksec::stream::openssl
