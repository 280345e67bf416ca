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
constexpr char kDataValue[] = "Data";
constexpr char kNoCredentials[] = "No credentials";
constexpr char kNoUI[] = "User credentials UI not installed";

}  // namespace

JCredentialsStore::JCredentialsStore() : pool_(kPoolName, 0, kPoolThreads, kPoolIdleSeconds) {}

JCredentialsStore::~JCredentialsStore() {
    bool stopped = false;
    {
        QDMutexLock lock(mutex_);
        stopped = stopped_;
    }
    if (!stopped) {
        shutdown();
    }
}

bool JCredentialsStore::hasCredentials(const JCredentialsKey& first, const JCredentialsKey& second) {
    QDMutexLock lock(mutex_);
    return findEntry(first, second) != nullptr;
}

void JCredentialsStore::getCredentials(const JCredentialsKey& first, const JCredentialsKey& second,
                                       IAcquireCredentialsListener* listener) {
    QD_REQUIRE(listener != nullptr);
    QDMutexLock lock(mutex_);
    const JCredentialsEntry* entry = findEntry(first, second);
    if (entry == nullptr) {
        lock.unlock();
        listener->handleCredentialsFailed(QDResult(QDError::eNotFound, kNoCredentials, QD_LOCATION));
        return;
    }
    const JCredentials credentials = entry->credentials;
    lock.unlock();
    listener->handleCredentialsAcquired(credentials);
}

void JCredentialsStore::acquireCredentials(const JCredentialsKey& first, const JCredentialsKey& second,
                                           jscheduler::IScheduler* scheduler, uint32_t timeoutMs,
                                           const std::weak_ptr<IAcquireCredentialsListener>& listener) {
    QDMutexLock lock(mutex_);
    const JCredentialsEntry* entry = findEntry(first, second);
    if (entry != nullptr) {
        const JCredentials credentials = entry->credentials;
        lock.unlock();
        if (const auto requester = listener.lock()) {
            requester->handleCredentialsAcquired(credentials);
        }
        return;
    }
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
                                                     *this, static_cast<ICredentialsTimeoutListener*>(this)));
    request->schedule(scheduler, timeoutMs);
    pending_.push_back(request);
    startNextAcquisition();
}

void JCredentialsStore::cancelRequest(const JCredentialsKey& first, const JCredentialsKey&,
                                      jscheduler::IScheduler*, IAcquireCredentialsListener* listener) {
    QDMutexLock lock(mutex_);
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if ((*it)->isRequestOf(first, listener)) {
            (*it)->withdraw();
            pending_.erase(it);
            return;
        }
    }
}

void JCredentialsStore::invalidateCredentials(const JCredentialsKey& first, const JCredentialsKey& second) {
    QDMutexLock lock(mutex_);
    cache_.erase(first);
    if (second.isGiven()) {
        cache_.erase(second);
    }
    save();
}

void JCredentialsStore::setCredentialsUI(const ICredentialsUIPtr& ui) {
    QDMutexLock lock(mutex_);
    ui_ = ui;
}

void JCredentialsStore::setConfig(JInetConfig* config) {
    QDMutexLock lock(mutex_);
    config_ = config;
}

void JCredentialsStore::load() {
    QDMutexLock lock(mutex_);
    loadCache();
}

void JCredentialsStore::reload() {
    QDMutexLock lock(mutex_);
    loadCache();
    for (auto it = pending_.begin(); it != pending_.end();) {
        const JCredentialsEntry* entry = findEntry((*it)->getFirstKey(), (*it)->getSecondKey());
        if (entry == nullptr) {
            ++it;
            continue;
        }
        (*it)->answer(QDError::eNoError, entry->credentials);
        it = pending_.erase(it);
    }
}

void JCredentialsStore::shutdown() {
    QDMutexLock lock(mutex_);
    stopped_ = true;
    if (current_ != nullptr) {
        const auto cancel = std::make_shared<JCancelAcquisitionTask>(current_->getUI());
        lock.unlock();
        const QDResult posted = pool_.post(cancel);
        if (posted._isQDResultError()) {
            posted.logWarning("The proxy credentials dialog could not be closed");
        } else {
            qdReportResultIfError(QDLogLevel::eError, cancel->getDoneEvent().wait(QDSync::kWaitForever),
                                  QD_LOCATION);
        }
    } else {
        lock.unlock();
    }
    qdReportResultIfError(QDLogLevel::eError, pool_.stop(), QD_LOCATION);
}

void JCredentialsStore::onAcquired(const JCredentialsKey& first, const JCredentialsKey& second,
                                   const JCredentialsEntry& entry) {
    QDMutexLock lock(mutex_);
    current_.reset();
    cache_[first] = entry;
    if (second.isGiven()) {
        cache_[second] = entry;
    }
    save();
    answerMatching(first, second, QDError::eNoError, entry.credentials);
    startNextAcquisition();
}

void JCredentialsStore::onCancelled(const JCredentialsKey& first, const JCredentialsKey& second) {
    QDMutexLock lock(mutex_);
    current_.reset();
    answerMatching(first, second, QDError::eUserCanceled, JCredentials());
    startNextAcquisition();
}

void JCredentialsStore::onFailed(const JCredentialsKey& first, const JCredentialsKey& second,
                                 const QDResult& result) {
    QDMutexLock lock(mutex_);
    current_.reset();
    answerMatching(first, second, result, JCredentials());
    startNextAcquisition();
}

void JCredentialsStore::onRequestTimeout(const JCredentialsKey& first, const JCredentialsKey&,
                                         IAcquireCredentialsListener* listener) {
    QDMutexLock lock(mutex_);
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if ((*it)->isRequestOf(first, listener)) {
            const JAcquisitionReportTaskPtr request = *it;
            request->withdraw();
            pending_.erase(it);
            lock.unlock();
            if (const auto requester = request->getListener()) {
                requester->handleCredentialsTimeout();
            }
            return;
        }
    }
}

const JCredentialsEntry* JCredentialsStore::findEntry(const JCredentialsKey& first,
                                                      const JCredentialsKey& second) const {
    auto found = cache_.find(first);
    if (found == cache_.end() && second.isGiven()) {
        found = cache_.find(second);
    }
    return found != cache_.end() ? &found->second : nullptr;
}

void JCredentialsStore::startNextAcquisition() {
    if (stopped_ || current_ != nullptr || pending_.empty()) {
        return;
    }
    const JAcquisitionReportTaskPtr& oldest = pending_.front();
    current_ =
        std::make_shared<JAcquireCredentialsTask>(ui_, static_cast<ICredentialsAcquisitionListener*>(this),
                                                  oldest->getFirstKey(), oldest->getSecondKey());
    const QDResult posted = pool_.post(current_);
    if (posted._isQDResultError()) {
        // A pool that refuses work answers the prompt's requests as a failed prompt would.
        const JCredentialsKey first = oldest->getFirstKey();
        const JCredentialsKey second = oldest->getSecondKey();
        onFailed(first, second, QD_ERROR_RETURNED(posted));
    }
}

void JCredentialsStore::answerMatching(const JCredentialsKey& first, const JCredentialsKey& second,
                                       const QDResult& result, const JCredentials& credentials) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        if ((*it)->matches(first) || (second.isGiven() && (*it)->matches(second))) {
            (*it)->answer(result, credentials);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
}

std::shared_ptr<QDRegEntry> JCredentialsStore::openAuthInfo() const {
    return config_ != nullptr ? config_->getPersistentContext().openAuthInfoEntry() : nullptr;
}

void JCredentialsStore::save() {
    const std::shared_ptr<QDRegEntry> authInfo = openAuthInfo();
    if (authInfo == nullptr) {
        return;
    }
    QDString data;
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
    cache_.clear();
    const std::shared_ptr<QDRegEntry> authInfo = openAuthInfo();
    if (authInfo == nullptr) {
        return;
    }
    QDString data;
    data.setSecure(true);
    const QDResult read = authInfo->getString(kDataValue, data, "");
    if (read.getCode() == QDError::eNotFound) {
        return;
    }
    if (read._isQDResultError()) {
        read.logWarning("The stored proxy credentials could not be read");
        return;
    }
    const QDResult parsed = JCredentialsRecord::parse(data, cache_);
    if (parsed._isQDResultError()) {
        parsed.logWarning("The stored proxy credentials are damaged; %zu entries read", cache_.size());
    }
}

}  // namespace sockets::jinet
