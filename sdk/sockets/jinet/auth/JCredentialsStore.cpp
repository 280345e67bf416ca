/*
 * Answers credential requests from an in-memory cache keyed by the asking party, or queues them
 * behind a single prompt run on the store's own pool. requestCredentials wraps each request in a
 * JAcquisitionReportTask with its own time-out and queues it. startNextAcquisition posts a
 * JAcquireCredentialsTask for the oldest request. The task ends in onAcquired, onCancelled or
 * onFailed, which answer every queued request with the same first key and then start the next
 * prompt. Acquired entries are written to the settings through JCredentialsRecord, and loadCache
 * replaces the cache from them. Every method takes mutex_, and listeners called here directly are
 * called only after it is released.
 */
#include "sockets/jinet/auth/JCredentialsStore.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/registry/QDRegEntry.h"
#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/threads/QDSync.h"
#include "sockets/jinet/auth/JCancelAcquisitionTask.h"
#include "sockets/jinet/auth/JCredentialsRecord.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jscheduler/JWeakSelf.h"

namespace sockets::jinet {

namespace {

constexpr char kPoolName[] = "JCredentialsStorePool";
// The settings value under the AuthInfo entry: save writes the Base64 record to it and loadCache
// reads it back.
constexpr char kDataValue[] = "Data";
// The message of the eNotFound failure from getCredentials; the tests see it as code 2008.
constexpr char kNoCredentials[] = "No credentials";
// The message of the eNotInitialized failure when no prompt is installed; the tests see it as code
// 2007.
constexpr char kNoUI[] = "User credentials UI not installed";

// Compares the user, password and domain by value. invalidateCredentials uses it to decide whether
// the realm entry holds what was refused.
bool sameCredentials(const JCredentials& a, const JCredentials& b) {
    return a.getUser() == b.getUser() && a.getPassword() == b.getPassword() && a.getDomain() == b.getDomain();
}

}  // namespace

// Two threads let the cancel task run while the prompt task blocks the other thread; idle threads
// end after kPoolIdleSeconds.
JCredentialsStore::JCredentialsStore() : pool_(kPoolName, 0, kPoolThreads, kPoolIdleSeconds) {}

JCredentialsStore::~JCredentialsStore() {
    bool stopped = false;
    {
        QDMutexLock lock(mutex_);
        // Reads the flag under the lock but calls shutdown without it, because shutdown takes the
        // mutex itself and may wait on the pool.
        stopped = stopped_;
    }
    if (!stopped) {
        shutdown();
    }
}

// Only the first key is looked up. A realm entry never answers a party, whatever second key is
// given.
bool JCredentialsStore::hasCredentials(const JCredentialsKey& first, const JCredentialsKey&) {
    QDMutexLock lock(mutex_);
    return findEntry(first) != nullptr;
}

void JCredentialsStore::getCredentials(const JCredentialsKey& first, const JCredentialsKey&,
                                       IAcquireCredentialsListener* listener) {
    QD_REQUIRE(listener != nullptr);
    QDMutexLock lock(mutex_);
    const JCredentialsEntry* entry = findEntry(first);
    if (entry == nullptr) {
        lock.unlock();
        listener->handleCredentialsFailed(QDResult(QDError::eNotFound, kNoCredentials, QD_LOCATION));
        return;
    }
    // Copied before unlocking, because the cached entry could be erased once the lock is gone.
    const JCredentials credentials = entry->credentials;
    lock.unlock();
    listener->handleCredentialsAcquired(credentials);
}

void JCredentialsStore::acquireCredentials(const JCredentialsKey& first, const JCredentialsKey& second,
                                           jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                                           const std::weak_ptr<IAcquireCredentialsListener>& listener) {
    // May be answered from the cache; a prompt's answer keeps its remember choice.
    requestCredentials(first, second, scheduler, timeoutMs, listener, true, false);
}

void JCredentialsStore::promptCredentials(const JCredentialsKey& first, const JCredentialsKey& second,
                                          jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                                          const std::weak_ptr<IAcquireCredentialsListener>& listener) {
    // Skips the cache so the prompt always shows, and its answer is marked transient (kept for
    // this process only).
    requestCredentials(first, second, scheduler, timeoutMs, listener, false, true);
}

void JCredentialsStore::requestCredentials(const JCredentialsKey& first, const JCredentialsKey& second,
                                           jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                                           const std::weak_ptr<IAcquireCredentialsListener>& listener,
                                           bool fromCache, bool transient) {
    QDMutexLock lock(mutex_);
    // Prompt requests never look at the cache, so even an entry cached under first does not stop
    // the prompt.
    const JCredentialsEntry* entry = fromCache ? findEntry(first) : nullptr;
    if (entry != nullptr) {
        const JCredentials credentials = entry->credentials;
        lock.unlock();
        // The listener is held weakly; a requester that is already gone hears nothing.
        if (const auto requester = listener.lock()) {
            requester->handleCredentialsAcquired(credentials);
        }
        return;
    }
    // Checked after the cache, so a cached answer is still given when no prompt is installed.
    if (ui_ == nullptr) {
        lock.unlock();
        if (const auto requester = listener.lock()) {
            requester->handleCredentialsFailed(QDResult(QDError::eNotInitialized, kNoUI, QD_LOCATION));
        }
        return;
    }
    const auto request =
        std::make_shared<JAcquisitionReportTask>(first, second, listener,
                                                 jscheduler::weakSelfAs<ICredentialsTimeoutListener>(
                                                     *this, static_cast<ICredentialsTimeoutListener*>(this)),
                                                 transient);
    // The time-out runs on the requester's scheduler, not under this mutex. onRequestTimeout is
    // where it comes back.
    request->schedule(scheduler, timeoutMs);
    pending_.push_back(request);
    // Starts a prompt only when none is shown. Otherwise the request waits until the current
    // prompt ends: it is answered there if its first key matches, or it gets the next prompt.
    startNextAcquisition();
}

void JCredentialsStore::cancelRequest(const JCredentialsKey& first, const JCredentialsKey&,
                                      jscheduler::IScheduler*, IAcquireCredentialsListener* listener) {
    QDMutexLock lock(mutex_);
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        // Matches on the first key and listener only; just the first match goes, and its listener
        // is not told.
        if ((*it)->isRequestOf(first, listener)) {
            (*it)->withdraw();
            pending_.erase(it);
            return;
        }
    }
}

void JCredentialsStore::invalidateCredentials(const JCredentialsKey& first, const JCredentialsKey& second) {
    QDMutexLock lock(mutex_);
    const auto refused = cache_.find(first);
    // Nothing cached under first means nothing is erased and nothing is rewritten.
    if (refused == cache_.end()) {
        return;
    }
    // The realm key's entry goes too when it holds what was refused (the prompt kept it there),
    // so that a wrong password neither stays remembered nor pre-fills the next prompt; another
    // party's credentials under the same realm stay.
    const auto kept = second.isGiven() ? cache_.find(second) : cache_.end();
    if (kept != cache_.end() && sameCredentials(kept->second.credentials, refused->second.credentials)) {
        cache_.erase(kept);
    }
    cache_.erase(refused);
    // Rewrites the record from what is left; with nothing remembered left, the stored text becomes
    // empty.
    save();
}

void JCredentialsStore::setCredentialsUI(const ICredentialsUIPtr& ui) {
    QDMutexLock lock(mutex_);
    // A prompt already shown keeps the UI it was built with; only later prompts use this one.
    ui_ = ui;
}

void JCredentialsStore::setConfig(JInetConfig* config) {
    QDMutexLock lock(mutex_);
    config_ = config;
}

void JCredentialsStore::load() {
    QDMutexLock lock(mutex_);
    // Replaces the whole cache, dropping entries that were never remembered.
    loadCache();
}

void JCredentialsStore::reload() {
    QDMutexLock lock(mutex_);
    loadCache();
    // After reading the record, answers every waiting request whose first key now has an entry.
    // The prompt on screen is not closed; its later end answers whoever still waits for its key.
    for (auto it = pending_.begin(); it != pending_.end();) {
        const JCredentialsEntry* entry = findEntry((*it)->getFirstKey());
        if (entry == nullptr) {
            ++it;
            continue;
        }
        (*it)->answer(QDError::eNoError, entry->credentials);
        // erase returns the next element, so the walk neither skips nor revisits a request.
        it = pending_.erase(it);
    }
}

void JCredentialsStore::shutdown() {
    QDMutexLock lock(mutex_);
    // Set first, so the prompt's end, which calls startNextAcquisition, starts no other prompt.
    stopped_ = true;
    if (current_ != nullptr) {
        // Closes the UI the shown prompt was built with, which may differ from ui_ if another was
        // installed since.
        const auto cancel = std::make_shared<JCancelAcquisitionTask>(current_->getUI());
        // Released before posting and waiting, because the prompt's end handlers take mutex_ on a
        // pool thread.
        lock.unlock();
        const QDResult posted = pool_.post(cancel);
        // A refused post only logs; there is then nothing to wait for.
        if (posted._isQDResultError()) {
            posted.logWarning("The proxy credentials dialog could not be closed");
        } else {
            qdReportResultIfError(QDLogLevel::eError, cancel->getDoneEvent().wait(QDSync::kWaitForever),
                                  QD_LOCATION);
        }
    } else {
        lock.unlock();
    }
    // The pool is stopped in every case, after any cancel has finished.
    qdReportResultIfError(QDLogLevel::eError, pool_.stop(), QD_LOCATION);
}

void JCredentialsStore::onAcquired(const JCredentialsKey& first, const JCredentialsKey& second,
                                   const JCredentialsEntry& entry) {
    QDMutexLock lock(mutex_);
    // Cleared first, so startNextAcquisition below may start the next prompt.
    current_.reset();
    cache_[first] = entry;
    if (second.isGiven()) {
        // The realm key gets the same entry. It pre-fills the user and domain of a later prompt
        // for another party, and invalidateCredentials removes it when these credentials are
        // refused.
        cache_[second] = entry;
    }
    // Saved before answering, so a requester that reacts to the answer finds the settings already
    // written.
    save();
    // One prompt answers every waiting request of the same party; two requests for "proxy : 80"
    // share a single prompt.
    answerMatching(first, QDError::eNoError, entry.credentials);
    startNextAcquisition();
}

void JCredentialsStore::onCancelled(const JCredentialsKey& first, const JCredentialsKey&) {
    QDMutexLock lock(mutex_);
    current_.reset();
    // The tests see this cancellation as code 2028.
    answerMatching(first, QDError::eUserCanceled, JCredentials());
    startNextAcquisition();
}

void JCredentialsStore::onFailed(const JCredentialsKey& first, const JCredentialsKey&,
                                 const QDResult& result) {
    QDMutexLock lock(mutex_);
    current_.reset();
    // The prompt's own result is passed on unchanged; a code of 2024 reaches the listener as a
    // time-out in the tests.
    answerMatching(first, result, JCredentials());
    startNextAcquisition();
}

void JCredentialsStore::onRequestTimeout(const JCredentialsKey& first, const JCredentialsKey&,
                                         IAcquireCredentialsListener* listener) {
    QDMutexLock lock(mutex_);
    // pending_ is oldest first, so this finds the listener's oldest request for first.
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if ((*it)->isRequestOf(first, listener)) {
            // Copied, because erase destroys the queue's element while the task must live until
            // its listener is told.
            const JAcquisitionReportTaskPtr request = *it;
            request->withdraw();
            pending_.erase(it);
            lock.unlock();
            // A listener that is already gone is told nothing. The prompt itself stays open for
            // other requests.
            if (const auto requester = request->getListener()) {
                requester->handleCredentialsTimeout();
            }
            return;
        }
    }
}

// The pointer is valid only while the mutex is held and the entry is not erased.
const JCredentialsEntry* JCredentialsStore::findEntry(const JCredentialsKey& key) const {
    const auto found = cache_.find(key);
    return found != cache_.end() ? &found->second : nullptr;
}

void JCredentialsStore::startNextAcquisition() {
    // At most one prompt at a time, and none after shutdown. An empty queue has nobody to ask for.
    if (stopped_ || current_ != nullptr || pending_.empty()) {
        return;
    }
    // A reference into pending_; onFailed below may erase the element it refers to.
    const JAcquisitionReportTaskPtr& oldest = pending_.front();
    // The realm's user and domain help the user; a password goes only to the party it was given for.
    JCredentials prefill;
    const JCredentialsEntry* realmEntry =
        oldest->getSecondKey().isGiven() ? findEntry(oldest->getSecondKey()) : nullptr;
    // For example, "proxy : 81" under realm corp, with corp cached for user "first", gets a prompt
    // pre-filled with "first" and no password.
    if (realmEntry != nullptr) {
        // A pre-fill that cannot be made leaves the prompt empty, which asks the same.
        (void)prefill.setUser(realmEntry->credentials.getUser().c_str());
        (void)prefill.setDomain(realmEntry->credentials.getDomain().c_str());
    }
    // The task takes the current ui_, reports to this store, and carries the request's transient
    // flag.
    current_ = std::make_shared<JAcquireCredentialsTask>(
        ui_, static_cast<ICredentialsAcquisitionListener*>(this), oldest->getFirstKey(),
        oldest->getSecondKey(), prefill, oldest->isTransient());
    const QDResult posted = pool_.post(current_);
    if (posted._isQDResultError()) {
        // A pool that refuses work answers the prompt's requests as a failed prompt would.
        const JCredentialsKey first = oldest->getFirstKey();
        const JCredentialsKey second = oldest->getSecondKey();
        // onFailed clears current_ and calls startNextAcquisition again. Each refused post answers
        // one key's requests and tries the next, until the queue is empty.
        onFailed(first, second, QD_ERROR_RETURNED(posted));
    }
}

void JCredentialsStore::answerMatching(const JCredentialsKey& first, const QDResult& result,
                                       const JCredentials& credentials) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        if ((*it)->getFirstKey() == first) {
            (*it)->answer(result, credentials);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
}

std::shared_ptr<QDRegEntry> JCredentialsStore::openAuthInfo() const {
    // Null without a configuration, or when the persistent context gives no entry.
    return config_ != nullptr ? config_->getPersistentContext().openAuthInfoEntry() : nullptr;
}

void JCredentialsStore::save() {
    const std::shared_ptr<QDRegEntry> authInfo = openAuthInfo();
    // Without settings, the cache lives in memory only.
    if (authInfo == nullptr) {
        return;
    }
    QDString data;
    // Only remembered entries are written. With none remembered, the empty text replaces any older
    // record.
    const QDResult composed = JCredentialsRecord::compose(cache_, data);
    if (composed._isQDResultError()) {
        composed.logWarning("The proxy credentials could not be written");
        return;
    }
    const QDResult stored = authInfo->setString(kDataValue, data.c_str());
    if (stored._isQDResultError()) {
        stored.logWarning("The proxy credentials could not be stored");
    }
}

void JCredentialsStore::loadCache() {
    // Cleared before the settings are opened, so that without settings or without a readable value
    // the cache is still emptied.
    cache_.clear();
    const std::shared_ptr<QDRegEntry> authInfo = openAuthInfo();
    if (authInfo == nullptr) {
        return;
    }
    QDString data;
    // Marked secure before reading, so the stored text lands in a wiped buffer.
    data.setSecure(true);
    const QDResult read = authInfo->getString(kDataValue, data, "");
    // No value stored yet is the normal first run: an empty cache and no warning.
    if (read.getCode() == QDError::eNotFound) {
        return;
    }
    if (read._isQDResultError()) {
        read.logWarning("The stored proxy credentials could not be read");
        return;
    }
    // parse keeps the records before any damage, so the logged count is the number of entries
    // read.
    const QDResult parsed = JCredentialsRecord::parse(data, cache_);
    if (parsed._isQDResultError()) {
        parsed.logWarning("The stored proxy credentials are damaged; %zu entries read", cache_.size());
    }
}

}  // namespace sockets::jinet
