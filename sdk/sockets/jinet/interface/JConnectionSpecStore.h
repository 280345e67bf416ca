// The connection-spec store (service 404): where connection discovery publishes the connection spec it found
// for a protocol and where clients wait for one. It keeps the newest connection spec per protocol, persists
// it as the protocol's last-good entry, serves waiting clients on their own scheduler threads and
// tells its one listener (the monitor host) of every stored connection spec. It also reads and writes the
// manual and last-good entries of the settings (layout in JInetPersistentContext.h):
//
//   LastGood/Proto<n>: "Proto", "Method", "TargetPort", "Flags", "Proxy" and "ProxySource" (for
//                      method 2 or 4 only), "OriginalDetector" (kept when a last-good connection spec is
//                      stored again)
//   Manual/<nnnn>:     "OriginalDetector", "Proto", "Method", "Host" ("0.0.0.0:<port>"), "Flags",
//                      "Proxy" and "ProxySource" (when the connection spec has a proxy); nnnn is the
//                      protocol, lower items exist at least as placeholders ("Proto" 0xFFFFFFFF)
//
// The last-good entries are written behind: the settings read the new values at once and the store's
// writer thread writes them to the file, so that a client never waits for the disk; the store's end
// waits for that write.
//
// Must be owned by a shared pointer: waiting tasks refer to it weakly. Its lock guards the waiting
// tasks and the cache; clients call in on their scheduler threads, discovery stores on its own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/threads/QDDeferredOnThread.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "qdrt/threads/QDWorkerThread.h"
#include "sockets/jinet/connect/ConnectionSpec.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/connect/JPersistSpec.h"
#include "sockets/jinet/interface/IJInetService.h"
#include "sockets/jinet/interface/IPersistSpecProcessor.h"
#include "sockets/jinet/interface/ISpecStoreListener.h"
#include "sockets/jinet/interface/JConnSpecAcqTask.h"
#include "sockets/jscheduler/IScheduler.h"

namespace sockets::jinet {

class JInetConfig;

class JConnectionSpecStore : public IJInetService, public std::enable_shared_from_this<JConnectionSpecStore> {
    // Hands a write held back by a WriteAfterScope to the writer thread of its store, if the store is
    // still there.
    struct HandOverHeld {
        void operator()(const std::weak_ptr<JConnectionSpecStore>& held) const;
    };
    using WriteDeferral = QDDeferredOnThread<std::weak_ptr<JConnectionSpecStore>, HandOverHeld>;

public:
    // Holds back, until it ends, the hand-over to the writer thread of the last-good entries that stores
    // held by shared pointer take on the constructing thread: a publication wakes its clients before the
    // writer's disk transaction competes with them. The settings read the entries back at once all the
    // same, and a store that ends meanwhile writes them itself. Scopes nest; the outermost hands over.
    using WriteAfterScope = WriteDeferral::Scope;

    // The manual items the readers look at: 0000 to 0019.
    static constexpr uint32_t kManualItems = 20;

    JConnectionSpecStore() = default;
    // Waits until the last-good entries stored are written (or failed once more).
    ~JConnectionSpecStore() override;
    JConnectionSpecStore(const JConnectionSpecStore&) = delete;
    JConnectionSpecStore& operator=(const JConnectionSpecStore&) = delete;

    // 404.
    uint32_t getServiceId() const override;

    // Keeps the configuration, whose persistent context opens every entry, starts the writer thread
    // and copies the legacy last-good items 0000 and 0001 into the per-protocol entries that do not
    // exist yet. Called once, before the store is installed; not owned: the instance keeps both.
    void setConfig(JInetConfig* config);
    // The one listener told of every stored connection spec, under the store's lock on the storing thread;
    // null clears it. Not owned: the listener clears itself before it goes.
    void setListener(ISpecStoreListener* listener);

    // On the client's scheduler thread. With a connection spec of the protocol cached: the client gets a copy
    // now, before this returns. Otherwise a task on scheduler waits for the protocol's next
    // stored connection spec and delivers it on this thread. The client is held weakly: once it is gone its
    // delivery does nothing.
    void acquireSpec(jscheduler::IScheduler* scheduler, const IJInetProtocolAttributesPtr& protocol,
                     const ISpecStoreListenerPtr& client);
    // On the client's scheduler thread: withdraws every waiting task of this protocol and client,
    // those already handed a connection spec included, so none of them calls the client.
    void cancelAcquisition(const IJInetProtocolAttributesPtr& protocol, const ISpecStoreListener* client);
    // Persists connection spec as its protocol's last-good entry, caches a copy, hands it to the waiting
    // tasks of the protocol that have none yet and tells the listener.
    void storeSpec(const JConnectionSpecPtr& spec);

    // The entries; false when none of the protocol can be read.
    bool readLastGoodSpec(uint32_t protocol, JPersistSpec& out);
    // The first manual item of the protocol (source Manual).
    bool readManualSpec(uint32_t protocol, JPersistSpec& out);
    // Every manual item of the protocol, in index order; true when there was one.
    bool enumManualSpecs(uint32_t protocol, IPersistSpecProcessor& processor);
    // Writes connection spec as its protocol's manual item. 2005 for a protocol above 3 and 2017 for a
    // proxy host with an "@" (user information; JProxyUserInfo), nothing written for either; 2008
    // without settings, else the first failing write's result.
    QDResult writeManualSpec(const ConnectionSpec& spec);
    // The last-good entry of connection spec, read back at once and written behind; a failing write is
    // logged, and tried again with the next last-good entry.
    void writeLastGoodSpec(const JPersistSpec& spec);

    // The cached connection spec's connection type and its proxy's IPv4 (network order) and port; false when
    // none is cached.
    bool getCachedProxy(uint32_t protocol, uint32_t& type, uint32_t& proxyIpv4, uint16_t& proxyPort);
    // A copy of the cached connection spec; false when none is cached.
    bool getCachedSpec(uint32_t protocol, JConnectionSpecPtr& out);

private:
    friend class JConnSpecAcqTask;

    struct Waiting {
        JConnSpecAcqTaskPtr task;
        jscheduler::IScheduler* scheduler;  // the client's; not owned
    };

    // Whether task is still waiting with a connection spec; if so it leaves the set. For its delivery.
    bool takeForDelivery(const JConnSpecAcqTask* task);
    // The manual items of protocol in index order; each to processor, or the first only when
    // processor is null, into first.
    bool scanManualSpecs(uint32_t protocol, IPersistSpecProcessor* processor, JPersistSpec* first);
    void migrateLegacyLastGood();
    // Starts the writer thread unless it runs; under the lock.
    QDResult startWriterLocked();
    // Has the writer thread write the queued settings, at the end of the calling thread's
    // WriteAfterScope when it is inside one.
    void scheduleWrite();
    // Has the writer thread write the queued settings now, starting it when it does not run yet.
    void handOverWrite();

    JInetConfig* config_ = nullptr;           // not owned; set once before installation
    QDThreadMutex mutex_;                     // guards everything below
    ISpecStoreListener* listener_ = nullptr;  // not owned
    // By the task's address; a task handed its connection spec stays until it runs or is withdrawn.
    std::map<const JConnSpecAcqTask*, Waiting> waiting_;
    std::map<uint32_t, JConnectionSpecPtr> cache_;  // by protocol
    std::unique_ptr<QDWorkerThread> writer_;        // writes the last-good entries; null before the first
};

using JConnectionSpecStorePtr = std::shared_ptr<JConnectionSpecStore>;

}  // namespace sockets::jinet
