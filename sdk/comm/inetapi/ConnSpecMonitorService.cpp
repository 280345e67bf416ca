/*
 * Turns each connection spec the monitor host reports into a serializable spec and hands it out to
 * weakly held listeners through a pool with one worker. notify forwards to onSpecChanged, which
 * builds the spec outside the lock, then, under mutex_, replaces current_ and posts one NotifyTask
 * per live listener. addListener posts current_ to a newcomer under the same lock. Since every
 * post happens under mutex_ and the one worker runs tasks in posting order, each listener hears
 * specs in the order they were stored.
 */
#include "comm/inetapi/ConnSpecMonitorService.h"

#include <utility>

#include "comm/inetapi/SerializableConnSpecFactory.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/threads/QDMutexLock.h"
#include "sockets/jinet/interface/JInetServiceId.h"

namespace InetAPI {

namespace {

constexpr char kPoolName[] = "ConnSpecMonitorPool";
constexpr char kTaskName[] = "ConnSpecMonitorTask";
// One worker, so listeners hear the specs one at a time, in posting order.
constexpr size_t kPoolThreads = 1;

}  // namespace

ConnSpecMonitorService::NotifyTask::NotifyTask(IConnSpecMonitorListenerPtr listener,
                                               ISerializableConnectionSpecPtr spec)
    : QDTask(kTaskName, 0), listener_(std::move(listener)), spec_(std::move(spec)) {}

QDResult ConnSpecMonitorService::NotifyTask::run(QDThread* /*thread*/) {
    // What a listener answers concerns only itself.
    (void)listener_->onConnectionSpecChanged(spec_);
    return QDError::eNoError;
}

ConnSpecMonitorService::ConnSpecMonitorService() : pool_(kPoolName, 0, kPoolThreads, kPoolIdleSeconds) {}

ConnSpecMonitorService::~ConnSpecMonitorService() {
    (void)pool_.stop();
}

uint32_t ConnSpecMonitorService::getServiceId() const {
    return sockets::jinet::eServiceConnSpecMonitor;
}

void ConnSpecMonitorService::notify(const sockets::jinet::ConnectionSpecPtr& spec,
                                    const sockets::jinet::JCredentials& credentials) {
    onSpecChanged(spec, credentials);
}

QDResult ConnSpecMonitorService::addListener(const IConnSpecMonitorListenerPtr& listener) {
    QDMutexLock lock(mutex_);
    if (findEntry(listener) != listeners_.end()) {
        return QD_ERROR_RETURNED(QDError::eExists);
    }
    listeners_.push_back(listener);
    // A null listener is appended but never gets a task.
    if (current_ != nullptr && listener != nullptr) {
        // Posting under mutex_ orders this task against onSpecChanged's posts. A listener added
        // just before a new spec hears the old current one, then the new one. One added just after
        // hears only the new one. No listener misses or repeats a spec.
        post(listener);
    }
    return QDError::eNoError;
}

QDResult ConnSpecMonitorService::removeListener(const IConnSpecMonitorListenerPtr& listener) {
    QDMutexLock lock(mutex_);
    const auto entry = findEntry(listener);
    if (entry == listeners_.end()) {
        return QD_ERROR_RETURNED(QDError::eNotFound);
    }
    listeners_.erase(entry);
    return QDError::eNoError;
}

void ConnSpecMonitorService::onSpecChanged(const sockets::jinet::ConnectionSpecPtr& spec,
                                           const sockets::jinet::JCredentials& credentials) {
    ISerializableConnectionSpecPtr built;
    const QDResult created = SerializableConnSpecFactory::create(spec, credentials, built);
    // Specs of the other protocols are not this monitor's concern.
    if (created.getCode() == QDError::eBadProtocol) {
        return;
    }
    if (created._isQDResultError()) {
        created.logError("Connection spec not kept");
        return;
    }
    // The factory runs before the lock is taken, so only the swap of current_ and the posts are
    // serialized with addListener and removeListener.
    QDMutexLock lock(mutex_);
    current_ = built;
    for (const std::weak_ptr<IConnSpecMonitorListener>& entry : listeners_) {
        if (const IConnSpecMonitorListenerPtr listener = entry.lock()) {
            post(listener);
        }
    }
}

std::vector<std::weak_ptr<IConnSpecMonitorListener>>::iterator ConnSpecMonitorService::findEntry(
    const IConnSpecMonitorListenerPtr& listener) {
    for (auto entry = listeners_.begin(); entry != listeners_.end(); ++entry) {
        // An expired entry locks to null, so a null argument finds the first gone entry, while a
        // live listener matches by pointer identity.
        if (entry->lock() == listener) {
            return entry;
        }
    }
    return listeners_.end();
}

void ConnSpecMonitorService::post(const IConnSpecMonitorListenerPtr& listener) {
    // The pool refuses tasks only once it is stopping, when no listener is to hear any more.
    (void)pool_.post(std::make_shared<NotifyTask>(listener, current_));
}

}  // namespace InetAPI
