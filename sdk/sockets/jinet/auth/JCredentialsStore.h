// The proxy credentials store: the cache of the credentials the user typed into the prompt, kept
// in memory and, for those the user asked to remember, in the settings ("/AuthInfo", see
// JCredentialsRecord). A request is answered from the cache when it can be; otherwise it waits in
// a queue while the prompt (ICredentialsUI) is shown for the oldest waiting request on the
// store's pool ("JCredentialsStorePool", up to 2 threads: the prompt and its cancellation), one
// prompt at a time. Only a request's first key (the party that asks) answers it; its second (the
// realm key) pre-fills the prompt with user and domain. The prompt's answer goes to every waiting
// request with the same first key, each on its own scheduler thread through its
// JAcquisitionReportTask, each with its own time-out.
//
// Owned by the authentication provider through a shared pointer from its birth (its requests hold
// it weakly). Points at the configuration and shares the prompt. Entered from the requesters'
// scheduler threads, the pool's threads and the network instance's thread; the mutex guards the
// cache, the queue, the prompt task and the flags, and no listener is ever called under it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "qdrt/registry/QDRegEntry.h"
#include "qdrt/threads/QDDynamicThreadPool.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jinet/auth/ICredentialsAcquisitionListener.h"
#include "sockets/jinet/auth/ICredentialsTimeoutListener.h"
#include "sockets/jinet/auth/IUserCredentialsStore.h"
#include "sockets/jinet/auth/JAcquireCredentialsTask.h"
#include "sockets/jinet/auth/JAcquisitionReportTask.h"
#include "sockets/jinet/auth/JCredentialsEntry.h"

namespace sockets::jinet {

class JCredentialsStoreTestPeer;

class JCredentialsStore : public IUserCredentialsStore,
                          private ICredentialsAcquisitionListener,
                          private ICredentialsTimeoutListener,
                          public std::enable_shared_from_this<JCredentialsStore> {
public:
    // The pool's size: the prompt, and a second thread that can cancel it.
    static constexpr size_t kPoolThreads = 2;
    // An idle pool thread ends after this many seconds.
    static constexpr uint32_t kPoolIdleSeconds = 30;

    // Empty cache, no prompt, no configuration.
    JCredentialsStore();
    // Shuts down first when nobody has (a prompt still shown would keep the pool from ending),
    // then drops the waiting requests without telling their listeners.
    ~JCredentialsStore() override;

    bool hasCredentials(const JCredentialsKey& first, const JCredentialsKey& second) override;
    void getCredentials(const JCredentialsKey& first, const JCredentialsKey& second,
                        IAcquireCredentialsListener* listener) override;
    // From the cache (first key), at once; without a prompt, 2007 "User credentials UI not
    // installed" at once; otherwise queued on scheduler with its time-out.
    void acquireCredentials(const JCredentialsKey& first, const JCredentialsKey& second,
                            jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                            const std::weak_ptr<IAcquireCredentialsListener>& listener) override;
    void promptCredentials(const JCredentialsKey& first, const JCredentialsKey& second,
                           jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                           const std::weak_ptr<IAcquireCredentialsListener>& listener) override;
    // The second key and scheduler are not compared.
    void cancelRequest(const JCredentialsKey& first, const JCredentialsKey& second,
                       jscheduler::IScheduler* scheduler, IAcquireCredentialsListener* listener) override;
    // Then the remembered credentials are written again.
    void invalidateCredentials(const JCredentialsKey& first, const JCredentialsKey& second) override;

    void setCredentialsUI(const ICredentialsUIPtr& ui) override;
    void setConfig(JInetConfig* config) override;
    // A missing, damaged or unreadable record leaves the cache with what could be read.
    void load() override;
    void reload() override;
    void shutdown() override;

private:
    friend class JCredentialsStoreTestPeer;

    // The prompt task's ends: each answers the waiting requests of the first key and starts the
    // next prompt. onAcquired also keeps the entry under both keys and writes the remembered
    // credentials.
    void onAcquired(const JCredentialsKey& first, const JCredentialsKey& second,
                    const JCredentialsEntry& entry) override;
    void onCancelled(const JCredentialsKey& first, const JCredentialsKey& second) override;
    void onFailed(const JCredentialsKey& first, const JCredentialsKey& second,
                  const QDResult& result) override;
    // Drops the listener's oldest waiting request for first and tells it of the time-out.
    void onRequestTimeout(const JCredentialsKey& first, const JCredentialsKey& second,
                          IAcquireCredentialsListener* listener) override;

    // acquireCredentials and promptCredentials: fromCache, whether the cache may answer; transient,
    // whether the prompt's answer is kept for this process only.
    void requestCredentials(const JCredentialsKey& first, const JCredentialsKey& second,
                            jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                            const std::weak_ptr<IAcquireCredentialsListener>& listener, bool fromCache,
                            bool transient);
    // The cached entry of key; null when it is not cached. Mutex held.
    const JCredentialsEntry* findEntry(const JCredentialsKey& key) const;
    // Shows the prompt for the oldest waiting request, unless one is shown or the store stopped.
    // Mutex held.
    void startNextAcquisition();
    // The prompt for first has ended: every waiting request of that first key gets the answer.
    // Mutex held.
    void answerMatching(const JCredentialsKey& first, const QDResult& result,
                        const JCredentials& credentials);
    // The settings entry of the remembered credentials; empty without configuration or storage.
    // Mutex held.
    std::shared_ptr<QDRegEntry> openAuthInfo() const;
    // Writes the remembered entries to the settings; failures are logged. Mutex held.
    void save();
    // load's work. Mutex held.
    void loadCache();

    JCredentialsCache cache_;
    QDThreadMutex mutex_;  // guards every field below and the cache
    QDDynamicThreadPool pool_;
    std::deque<JAcquisitionReportTaskPtr> pending_;     // waiting requests, oldest first
    std::shared_ptr<JAcquireCredentialsTask> current_;  // the prompt being shown; empty when none
    bool stopped_ = false;                              // set by shutdown: no prompt starts
    ICredentialsUIPtr ui_;                              // empty until installed
    JInetConfig* config_ = nullptr;                     // not owned; null until set
};

using JCredentialsStorePtr = std::shared_ptr<JCredentialsStore>;

}  // namespace sockets::jinet
