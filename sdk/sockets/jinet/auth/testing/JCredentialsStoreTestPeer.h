// Test access to the credentials store: puts an entry into its cache as a prompt would, and reads
// the cache and the number of waiting requests. For test programs only.
#pragma once

#include <cstddef>

#include "qdrt/threads/QDMutexLock.h"
#include "sockets/jinet/auth/JCredentialsStore.h"

namespace sockets::jinet {

class JCredentialsStoreTestPeer {
public:
    static void put(JCredentialsStore& store, const JCredentialsKey& key, const JCredentialsEntry& entry) {
        QDMutexLock lock(store.mutex_);
        store.cache_[key] = entry;
    }
    static JCredentialsCache cache(JCredentialsStore& store) {
        QDMutexLock lock(store.mutex_);
        return store.cache_;
    }
    static size_t pendingCount(JCredentialsStore& store) {
        QDMutexLock lock(store.mutex_);
        return store.pending_.size();
    }
};

}  // namespace sockets::jinet
