/*
 * Keeps one server agent's connections in five lists and moves each host between them as the agent
 * asks and as hosts report back. The agent calls canServeExchange or canServeDownload, which may
 * open a connection, before assignExchange or assignDownload. Failed connects arm the reconnect
 * timer, whose firing connects the waiting hosts. Each list change comes before any call that can
 * report back, because hosts may report from inside such calls; after shutdown every call does
 * nothing.
 */
#include "comm/http/HttpsHostManager.h"

#include <algorithm>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "sockets/jscheduler/JWeakSelf.h"

namespace comm::http {

namespace {

// Erases host from list; false when the list does not hold it.
bool eraseHost(std::vector<IHttpsManagedHostPtr>& list, const IHttpsManagedHost* host) {
    // Hosts are matched by address; only the first match is removed.
    const auto found = std::find_if(
        list.begin(), list.end(), [host](const IHttpsManagedHostPtr& entry) { return entry.get() == host; });
    if (found == list.end()) {
        return false;
    }
    list.erase(found);
    return true;
}

bool holdsHost(const std::vector<IHttpsManagedHostPtr>& list, const IHttpsManagedHost* host) {
    return std::any_of(list.begin(), list.end(),
                       [host](const IHttpsManagedHostPtr& entry) { return entry.get() == host; });
}

}  // namespace

HttpsHostManager::HttpsHostManager(IHttpsManagedHostFactoryPtr factory,
                                   sockets::jinet::IHttpsSocketProviderPtr provider,
                                   sockets::jscheduler::IScheduler* scheduler,
                                   std::weak_ptr<IHttpsHostManagerListener> listener)
    : factory_(std::move(factory)), provider_(std::move(provider)), listener_(std::move(listener)) {
    // makeHost passes this scheduler to the factory for every host.
    minScheduler_ = scheduler;
}

bool HttpsHostManager::canServeExchange() {
    if (isShutdown_) {
        return false;
    }
    return serveOrOpen();
}

bool HttpsHostManager::canServeDownload() {
    // Only one download runs at a time, so a busy download refuses without opening a connection.
    if (isShutdown_ || hasBusyDownload()) {
        return false;
    }
    return serveOrOpen();
}

void HttpsHostManager::dropIdleHostsThatHeardAnything() {
    // What the server sent after its last answer would be read as the next request's answer.
    for (auto next = idleHosts_.begin(); next != idleHosts_.end();) {
        if (!(*next)->heardWhileIdle()) {
            ++next;
            continue;
        }
        const IHttpsManagedHostPtr host = *next;
        // Erased before close, so the report close may cause no longer finds the host in the idle
        // list.
        next = idleHosts_.erase(next);
        host->close();
    }
}

bool HttpsHostManager::assignExchange(const IHttpRequestPtr& request) {
    if (isShutdown_ || !hasIdleHost()) {
        return false;
    }
    assignTo(exchangeHosts_, request);
    return true;
}

bool HttpsHostManager::assignDownload(const IHttpRequestPtr& request) {
    if (isShutdown_ || !hasIdleHost() || hasBusyDownload()) {
        return false;
    }
    assignTo(downloadHosts_, request);
    return true;
}

void HttpsHostManager::cancelRequest(const IHttpRequest* request) {
    if (isShutdown_) {
        return;
    }
    for (const THostList* busy : {&downloadHosts_, &exchangeHosts_}) {
        for (const IHttpsManagedHostPtr& host : *busy) {
            if (host->getRequest().get() == request) {
                // The abort may report back and change the list.
                const IHttpsManagedHostPtr running = host;
                running->abortRequest();
                return;
            }
        }
    }
}

void HttpsHostManager::shutdown() {
    if (isShutdown_) {
        return;
    }
    isShutdown_ = true;
    // Withdrawn now, so that a manager released later off the scheduler thread touches no scheduler.
    cancelMinTimeout();
    waitingHosts_.clear();
    for (THostList* list : {&connectingHosts_, &idleHosts_, &downloadHosts_, &exchangeHosts_}) {
        // The local list keeps each host alive through its close; clear leaves the moved-from list
        // defined as empty.
        const THostList hosts = std::move(*list);
        list->clear();
        for (const IHttpsManagedHostPtr& host : hosts) {
            host->close();
        }
    }
}

void HttpsHostManager::onHostConnected(const IHttpsManagedHostPtr& host) {
    // A host that is not connecting (a repeated report) must not land in a second list.
    if (isShutdown_ || !eraseHost(connectingHosts_, host.get())) {
        return;
    }
    // A connection ends the backoff, so the next failure starts again at 2 s.
    backoffMs_ = 0;
    makeIdle(host);
}

void HttpsHostManager::onHostConnectFailed(const IHttpsManagedHostPtr& host) {
    if (isShutdown_) {
        return;
    }
    // The host is dropped whether or not it was still listed as connecting.
    static_cast<void>(eraseHost(connectingHosts_, host.get()));
    // Only an unarmed timer advances the delay: 0 becomes 2000, then 4000, 8000, 16000, and 32000
    // is capped to 30000 ms; failures while it is armed do not double it again.
    if (!isMinTimeoutArmed()) {
        backoffMs_ = backoffMs_ == 0 ? kFirstBackoffMs : std::min(backoffMs_ * 2, kMaxBackoffMs);
        startMinTimeout(backoffMs_);
    }
    if (const auto agent = listener()) {
        agent->onConnectAttemptFailed();
    }
}

void HttpsHostManager::onHostClosing(const IHttpsManagedHostPtr& host) {
    // An idle host that closes is just forgotten; a busy one loses its request and the agent hears
    // onHostLost; a host in neither list changes nothing.
    if (isShutdown_ || eraseHost(idleHosts_, host.get()) || !removeBusy(host.get())) {
        return;
    }
    if (const auto agent = listener()) {
        agent->onHostLost();
    }
}

void HttpsHostManager::onRequestAborted(const IHttpsManagedHostPtr& host) {
    if (isShutdown_ || !removeBusy(host.get())) {
        return;
    }
    if (const auto agent = listener()) {
        agent->onHostLost();
    }
}

void HttpsHostManager::onHostIdleClosed(const IHttpsManagedHostPtr& host) {
    if (isShutdown_) {
        return;
    }
    static_cast<void>(eraseHost(idleHosts_, host.get()));
}

void HttpsHostManager::onRequestDone(const IHttpsManagedHostPtr& host) {
    if (isShutdown_ || !removeBusy(host.get())) {
        return;
    }
    makeIdle(host);
}

void HttpsHostManager::onReconnectTimer() {
    if (isShutdown_) {
        return;
    }
    // Emptied first, and the hosts join the connecting list before any connects, so each report
    // during connect finds its host listed.
    const THostList waiting = std::move(waitingHosts_);
    waitingHosts_.clear();
    connectingHosts_.insert(connectingHosts_.end(), waiting.begin(), waiting.end());
    for (const IHttpsManagedHostPtr& host : waiting) {
        // An earlier host's report (a failure inside connect) may have shut the manager down or
        // changed the lists meanwhile.
        if (isShutdown_) {
            return;
        }
        // A host whose failure was reported during an earlier connect is no longer listed and is
        // skipped.
        if (holdsHost(connectingHosts_, host.get())) {
            host->connect(provider_);
        }
    }
}

bool HttpsHostManager::serveOrOpen() {
    dropIdleHostsThatHeardAnything();
    if (hasIdleHost()) {
        return true;
    }
    // No host is idle here, so this counts every live host. Example: one busy download and nothing
    // else gives 1, so a second connection opens; two busy hosts give 2, so none opens.
    const size_t pendingAndBusy =
        waitingHosts_.size() + connectingHosts_.size() + downloadHosts_.size() + exchangeHosts_.size();
    // At most two connections per server.
    if (pendingAndBusy <= 1) {
        makeHost();
    }
    return false;
}

void HttpsHostManager::makeHost() {
    IHttpsManagedHostPtr host;
    const QDResult made = factory_->createManagedHost(
        minScheduler_, sockets::jscheduler::weakSelfAs<IHttpsManagedHostListener>(*this, this), host);
    if (made._isQDResultError()) {
        // A factory failure is logged and no host is made; the caller still answers false.
        qdReportResult(QDLogLevel::eWarning, made, QD_LOCATION);
        return;
    }
    if (host == nullptr) {
        return;
    }
    // While the backoff runs, the new host waits for the timer instead of connecting.
    if (isMinTimeoutArmed()) {
        waitingHosts_.push_back(host);
        return;
    }
    // Listed first: the outcome may be reported inside connect.
    connectingHosts_.push_back(host);
    host->connect(provider_);
}

void HttpsHostManager::assignTo(THostList& busy, const IHttpRequestPtr& request) {
    const IHttpsManagedHostPtr host = idleHosts_.front();
    idleHosts_.erase(idleHosts_.begin());
    // The keep-alive watch stops first, and the host is listed as busy before assignRequest, so a
    // report from inside that call finds it.
    host->stopIdle();
    busy.push_back(host);
    host->assignRequest(request);
}

void HttpsHostManager::makeIdle(const IHttpsManagedHostPtr& host) {
    // Listed first: a host that cannot watch its idle connection reports it closed inside startIdle,
    // and is then neither listed nor offered.
    idleHosts_.push_back(host);
    host->startIdle();
    if (!holdsHost(idleHosts_, host.get())) {
        return;
    }
    if (const auto agent = listener()) {
        agent->onHostIdle();
    }
}

bool HttpsHostManager::removeBusy(const IHttpsManagedHost* host) {
    // A host is in at most one list, so the first successful erase ends the search.
    return eraseHost(downloadHosts_, host) || eraseHost(exchangeHosts_, host);
}

}  // namespace comm::http
