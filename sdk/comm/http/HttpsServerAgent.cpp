/*
 * Feeds two locked request queues, one for exchanges and one for downloads, to a host manager's
 * connections on the session's scheduler thread. Any thread may enqueue or cancel. An enqueue
 * pushes the request and posts a KickoffTask, which makes the host manager on its first run and
 * then dispatches. A cancel either withdraws a queued request or posts a CancelTask for one
 * already handed out. Host-manager reports and the link-established task run dispatchRequests
 * again, which offers the front request and puts it back if refused. checkQueues lets timed-out
 * waits leave, and shutdown drains both queues, aborting each request, before dropping the
 * manager.
 */
#include "comm/http/HttpsServerAgent.h"

#include <algorithm>
#include <utility>

#include "comm/http/HttpsQueuedRequestBase.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/threads/QDTask.h"
#include "sockets/jscheduler/ISchedulerTask.h"
#include "sockets/jscheduler/JSchedulerInterface.h"
#include "sockets/jscheduler/JWeakSelf.h"

namespace comm::http {

// Runs the agent's kickoff on the scheduler thread after an enqueue.
class HttpsServerAgent::KickoffTask : public sockets::jscheduler::ISchedulerTask {
public:
    explicit KickoffTask(HttpsServerAgentPtr agent) : agent_(std::move(agent)) {}

    // The scheduler that runs this task is the one kickoff passes to a newly made host manager.
    void executeTask(sockets::jscheduler::IScheduler* scheduler) override { agent_->kickoff(scheduler); }

private:
    const HttpsServerAgentPtr agent_;
};

// Aborts a cancelled request on the connection that runs it.
class HttpsServerAgent::CancelTask : public sockets::jscheduler::ISchedulerTask {
public:
    CancelTask(HttpsServerAgentPtr agent, const IHttpRequest* request)
        : agent_(std::move(agent)), request_(request) {}

    void executeTask(sockets::jscheduler::IScheduler* /*scheduler*/) override {
        // No host manager exists before the first kickoff or after shutdown, so a cancel arriving
        // then does nothing here.
        if (agent_->hostManager_ != nullptr) {
            agent_->hostManager_->cancelRequest(request_);
        }
    }

private:
    const HttpsServerAgentPtr agent_;
    const IHttpRequest* const request_;  // identity only, never called
};

// Dispatches the requests held back while the link was down.
class HttpsServerAgent::ConnectionEstablishedTask : public sockets::jscheduler::ISchedulerTask {
public:
    explicit ConnectionEstablishedTask(HttpsServerAgentPtr agent) : agent_(std::move(agent)) {}

    // dispatchRequests checks the link monitor again, so a task that runs after the link dropped
    // once more hands nothing out.
    void executeTask(sockets::jscheduler::IScheduler* /*scheduler*/) override {
        if (agent_->hostManager_ != nullptr) {
            agent_->dispatchRequests();
        }
    }

private:
    const HttpsServerAgentPtr agent_;
};

bool HttpsServerAgent::RequestQueue::pushBack(const IHttpRequestPtr& request) {
    QDMutexLock lock(mutex_);
    if (closed_) {
        return false;
    }
    requests_.push_back(request);
    return true;
}

// Ignores closed_, so a request popped before a close and then refused by the manager is not lost;
// takeAll still collects and aborts it.
void HttpsServerAgent::RequestQueue::pushFront(const IHttpRequestPtr& request) {
    QDMutexLock lock(mutex_);
    requests_.push_front(request);
}

IHttpRequestPtr HttpsServerAgent::RequestQueue::popFront() {
    QDMutexLock lock(mutex_);
    // A closed queue hands nothing out even while it holds requests; remove, snapshot and takeAll
    // still see them.
    if (closed_ || requests_.empty()) {
        return nullptr;
    }
    IHttpRequestPtr request = std::move(requests_.front());
    requests_.pop_front();
    return request;
}

// Compares raw pointers and erases only the first match. cancelRequest and checkQueue use the
// result to tell whether they, and not some other caller, took the request out.
bool HttpsServerAgent::RequestQueue::remove(const IHttpRequest* request) {
    QDMutexLock lock(mutex_);
    const auto found =
        std::find_if(requests_.begin(), requests_.end(),
                     [request](const IHttpRequestPtr& entry) { return entry.get() == request; });
    if (found == requests_.end()) {
        return false;
    }
    requests_.erase(found);
    return true;
}

bool HttpsServerAgent::RequestQueue::isEmpty() {
    QDMutexLock lock(mutex_);
    return requests_.empty();
}

size_t HttpsServerAgent::RequestQueue::size() {
    QDMutexLock lock(mutex_);
    return requests_.size();
}

// Copies the shared pointers, so callers can call into each request after the lock is released.
std::vector<IHttpRequestPtr> HttpsServerAgent::RequestQueue::snapshot() {
    QDMutexLock lock(mutex_);
    return {requests_.begin(), requests_.end()};
}

void HttpsServerAgent::RequestQueue::close() {
    QDMutexLock lock(mutex_);
    closed_ = true;
}

// Closing and emptying under one lock means a racing pushBack either lands first and is taken
// here, or is refused.
std::vector<IHttpRequestPtr> HttpsServerAgent::RequestQueue::takeAll() {
    QDMutexLock lock(mutex_);
    closed_ = true;
    std::vector<IHttpRequestPtr> taken(requests_.begin(), requests_.end());
    requests_.clear();
    return taken;
}

HttpsServerAgent::HttpsServerAgent(sockets::jinet::IHttpsSocketProviderPtr provider,
                                   sockets::jinet::IJInetLinkConnectMonitorPtr monitor, int32_t schedulerId,
                                   IHttpsManagedHostFactoryPtr hostFactory)
    : provider_(std::move(provider)),
      linkMonitor_(std::move(monitor)),
      schedulerId_(schedulerId),
      hostFactory_(std::move(hostFactory)) {}

QDResult HttpsServerAgent::start() {
    if (linkMonitor_ != nullptr) {
        linkMonitor_->addListener(sockets::jscheduler::weakSelfAs<IJInetLinkConnectListener>(*this, this));
    }
    return QDError::eNoError;
}

QDResult HttpsServerAgent::enqueueExchange(const IHttpRequestPtr& request) {
    return enqueue(exchangeQueue_, request);
}

QDResult HttpsServerAgent::enqueueDownload(const IHttpRequestPtr& request) {
    return enqueue(downloadQueue_, request);
}

void HttpsServerAgent::closeQueues() {
    exchangeQueue_.close();
    downloadQueue_.close();
}

void HttpsServerAgent::shutdown(sockets::jscheduler::IScheduler* scheduler) {
    // Set first so that a KickoffTask already posted returns without making a new host manager.
    isShutdown_ = true;
    if (linkMonitor_ != nullptr) {
        linkMonitor_->removeListener(sockets::jscheduler::weakSelfAs<IJInetLinkConnectListener>(*this, this));
    }
    abortQueued(scheduler);
    // Moving out empties the member before hosts->shutdown runs, so any report raised during that
    // call finds no manager and dispatches nothing.
    const HttpsHostManagerPtr hosts = std::move(hostManager_);
    if (hosts != nullptr) {
        hosts->shutdown();
    }
}

void HttpsServerAgent::checkQueues(sockets::jscheduler::IScheduler* scheduler) {
    if (hostManager_ == nullptr) {
        return;
    }
    // Asked once, so both queues judge their waits against the same connection state.
    const bool hostConnected = hostManager_->hasConnectedHost();
    checkQueue(exchangeQueue_, hostConnected, scheduler);
    checkQueue(downloadQueue_, hostConnected, scheduler);
}

void HttpsServerAgent::onHostIdle() {
    dispatchRequests();
}

void HttpsServerAgent::onConnectAttemptFailed() {
    dispatchRequests();
}

void HttpsServerAgent::onHostLost() {
    // The waits restart only when no connected host is left; losing one of several connections
    // leaves them running.
    if (hostManager_ != nullptr && !hostManager_->hasConnectedHost()) {
        for (RequestQueue* queue : {&exchangeQueue_, &downloadQueue_}) {
            for (const IHttpRequestPtr& request : queue->snapshot()) {
                request->touch();
            }
        }
    }
    dispatchRequests();
}

void HttpsServerAgent::cancelRequest(const IHttpRequest* request) {
    // The download queue is searched only if the exchange queue did not hold the request. Finding
    // it in neither means it was already handed to a connection.
    if (exchangeQueue_.remove(request) || downloadQueue_.remove(request)) {
        return;
    }
    post(std::make_shared<CancelTask>(shared_from_this(), request));
}

void HttpsServerAgent::linkConnectionEstablished(uint32_t /*kind*/) {
    // The kind is ignored. The work is posted because this call comes on the monitor's thread,
    // while hostManager_ belongs to the scheduler thread.
    post(std::make_shared<ConnectionEstablishedTask>(shared_from_this()));
}

QDResult HttpsServerAgent::enqueue(RequestQueue& queue, const IHttpRequestPtr& request) {
    // Recorded before pushBack, so a request the closed queue refuses still names this agent as
    // its host.
    request->setQueueHost(this);
    if (!queue.pushBack(request)) {
        return HttpsQueuedRequestBase::agentShutDown();
    }
    // Every enqueue posts its own kickoff, so a burst of requests gives several dispatch passes.
    post(std::make_shared<KickoffTask>(shared_from_this()));
    return QDError::eNoError;
}

void HttpsServerAgent::post(const sockets::jscheduler::ISchedulerTaskPtr& task) {
    // A failed post is only logged; the request stays queued until a later kickoff or host report
    // dispatches it.
    qdReportResultIfError(QDLogLevel::eWarning,
                          sockets::jscheduler::JSchedulerInterface::postTask(schedulerId_, task, false),
                          QD_LOCATION);
}

void HttpsServerAgent::kickoff(sockets::jscheduler::IScheduler* scheduler) {
    if (isShutdown_) {
        // The queues are closed and empty: a host manager made now would never be shut down.
        return;
    }
    if (hostManager_ == nullptr) {
        // Made lazily on the scheduler thread, with the scheduler that ran the kickoff.
        hostManager_ = std::make_shared<HttpsHostManager>(
            hostFactory_, provider_, scheduler,
            sockets::jscheduler::weakSelfAs<IHttpsHostManagerListener>(*this, this));
    }
    dispatchRequests();
}

// Each pass hands out at most two exchanges and one download. For example, with three exchanges
// queued and a free connection, one goes out in the first step and one more in the last; the third
// waits for the next report, such as onHostIdle.
void HttpsServerAgent::dispatchRequests() {
    // Held here: a host's report inside a call below may end in shutdown, which drops the member.
    const HttpsHostManagerPtr hosts = hostManager_;
    if (hosts == nullptr) {
        return;
    }
    // While the link is reported down nothing leaves the queues; linkConnectionEstablished starts
    // dispatching again.
    if (linkMonitor_ != nullptr && !linkMonitor_->isLinkConnected(0)) {
        return;
    }
    if (!hosts->hasBusyExchange() && !exchangeQueue_.isEmpty() && wantsHost(*hosts) &&
        hosts->canServeExchange()) {
        dispatchExchange(*hosts);
    }
    if (!hosts->hasBusyDownload() && !downloadQueue_.isEmpty() && wantsHost(*hosts) &&
        hosts->canServeDownload()) {
        dispatchDownload(*hosts);
    }
    if (exchangeQueue_.isEmpty()) {
        return;
    }
    // A connection still opening with none idle will take the next exchange, so no further
    // connection is asked for.
    if (hosts->hasPendingHost() && !hosts->hasIdleHost()) {
        return;
    }
    if (wantsHost(*hosts) && hosts->canServeExchange()) {
        dispatchExchange(*hosts);
    }
}

bool HttpsServerAgent::wantsHost(HttpsHostManager& hosts) {
    // Dispatched again for the same queued request (its kickoff, or a host's report, racing the
    // caller's next request), the manager would open a second connection for it: the spare one sits
    // unused, or fails into the reconnect back-off that holds later requests. An idle connection the
    // manager closes instead of serving would likewise have it open one beside the pending ones.
    hosts.dropIdleHostsThatHeardAnything();
    // For example, two exchanges and one download queued against two pending connections gives 3 >
    // 2, so one more connection is worth asking for. With three pending the answer is false unless
    // some connection is idle.
    return hosts.hasIdleHost() || exchangeQueue_.size() + downloadQueue_.size() > hosts.pendingHostCount();
}

void HttpsServerAgent::dispatchExchange(HttpsHostManager& hosts) {
    // Null when the queue is empty or closed, and then nothing is offered.
    const IHttpRequestPtr request = exchangeQueue_.popFront();
    if (request != nullptr && !hosts.assignExchange(request)) {
        // Putting the request back at the front keeps arrival order for the next pass.
        exchangeQueue_.pushFront(request);
    }
}

void HttpsServerAgent::dispatchDownload(HttpsHostManager& hosts) {
    const IHttpRequestPtr request = downloadQueue_.popFront();
    if (request != nullptr && !hosts.assignDownload(request)) {
        downloadQueue_.pushFront(request);
    }
}

void HttpsServerAgent::checkQueue(RequestQueue& queue, bool hostConnected,
                                  sockets::jscheduler::IScheduler* scheduler) {
    // Asked outside the queue's lock: a request takes its own lock, and a cancel holds that one
    // while it withdraws the request from the queue.
    for (const IHttpRequestPtr& request : queue.snapshot()) {
        // The request may leave failure empty; it then leaves its queue without any notification.
        QDTaskPtr failure;
        // True means the request still waits and stays queued.
        if (request->checkWaitTimeout(hostConnected, failure)) {
            continue;
        }
        // A request cancelled meanwhile has left already and reports nothing more.
        if (queue.remove(request.get()) && failure != nullptr) {
            scheduler->runNotifyTask(failure);
        }
    }
}

void HttpsServerAgent::abortQueued(sockets::jscheduler::IScheduler* scheduler) {
    for (RequestQueue* queue : {&exchangeQueue_, &downloadQueue_}) {
        // takeAll closes each queue before its requests are aborted, so an enqueue arriving during
        // the abort is refused rather than stranded.
        for (const IHttpRequestPtr& request : queue->takeAll()) {
            QDTaskPtr failure;
            request->abort(failure);
            if (failure != nullptr) {
                scheduler->runNotifyTask(failure);
            }
        }
    }
}

}  // namespace comm::http
