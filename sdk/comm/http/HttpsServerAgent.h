// The server agent of one server address set: queues the server's exchanges and downloads, asks its
// host manager for connections and hands each request to a free one (exchanges on any idle
// connection, one download at a time), lets requests that waited too long for a connection leave,
// and holds the queues back while the link monitor reports the link down.
//
// Held by shared pointer by the session's agent manager, the providers' reservations and its posted
// tasks; the host manager and the link monitor hold it weakly. Owns its queues and its host manager
// (made by the first kickoff, dropped by shutdown). The queues are the only state shared between
// threads: enqueueExchange, enqueueDownload and cancelRequest may be called on any thread; every
// other operation, the tasks and the host manager's reports run on the session's scheduler thread.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "comm/http/HttpsHostManager.h"
#include "comm/http/IHttpRequest.h"
#include "comm/http/IHttpRequestQueueHost.h"
#include "comm/http/IHttpServerAgent.h"
#include "comm/http/IHttpsHostManagerListener.h"
#include "comm/http/IHttpsManagedHostFactory.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jinet/connect/IHttpsSocketProvider.h"
#include "sockets/jinet/interface/IJInetLinkConnectListener.h"
#include "sockets/jinet/interface/IJInetLinkConnectMonitor.h"
#include "sockets/jscheduler/IScheduler.h"

namespace comm::http {

class HttpsServerAgent : public IHttpServerAgent,
                         public IHttpsHostManagerListener,
                         public IHttpRequestQueueHost,
                         public sockets::jinet::IJInetLinkConnectListener,
                         public std::enable_shared_from_this<HttpsServerAgent> {
public:
    // The requests of one kind, in arrival order; every operation takes the queue's own lock.
    class RequestQueue {
    public:
        // Queues request last; false once the queue is closed.
        bool pushBack(const IHttpRequestPtr& request);
        // Puts back a request that found no idle connection, ahead of the others.
        void pushFront(const IHttpRequestPtr& request);
        // The first request, taken out; empty when none, and once the queue is closed.
        IHttpRequestPtr popFront();
        // Takes the request (by identity) out; false when the queue does not hold it.
        bool remove(const IHttpRequest* request);
        bool isEmpty();
        size_t size();
        // The requests in order, left in the queue.
        std::vector<IHttpRequestPtr> snapshot();
        // The queue takes no request in and hands none out from now on; those it holds stay.
        void close();
        // Every request in order, taken out; closes the queue.
        std::vector<IHttpRequestPtr> takeAll();

    private:
        QDThreadMutex mutex_;
        std::deque<IHttpRequestPtr> requests_;  // guarded by mutex_
        bool closed_ = false;                   // guarded by mutex_
    };

    // The scheduler tasks of the agent; defined in the source file. Each holds the agent.
    class KickoffTask;
    class CancelTask;
    class ConnectionEstablishedTask;

    // Connections go through provider (may be empty: the hosts decide) and are made by hostFactory;
    // the agent posts its tasks to the scheduler registered under schedulerId and holds requests
    // back while monitor (may be empty) reports the link down. Make it with std::make_shared.
    HttpsServerAgent(sockets::jinet::IHttpsSocketProviderPtr provider,
                     sockets::jinet::IJInetLinkConnectMonitorPtr monitor, int32_t schedulerId,
                     IHttpsManagedHostFactoryPtr hostFactory);
    HttpsServerAgent(const HttpsServerAgent&) = delete;
    HttpsServerAgent& operator=(const HttpsServerAgent&) = delete;

    // Registers with the link monitor, when there is one; 2000.
    QDResult start() override;
    // Each records the agent as the request's queue host, queues the request and posts a kickoff:
    // 2000. Any thread. A kickoff that cannot be posted (logged) leaves the request for a later
    // one. Once the agent is shut down nothing is queued and the answer is 2035 "HTTP server agent
    // shut down": the scheduler may be gone, so no kickoff could tell the request.
    QDResult enqueueExchange(const IHttpRequestPtr& request) override;
    QDResult enqueueDownload(const IHttpRequestPtr& request) override;
    // Closes both queues (any thread): a connection that becomes idle from now on takes no queued
    // request, and an enqueue answers 2035 as after shutdown, which fails the requests still queued.
    void closeQueues() override;
    // Leaves the link monitor, closes both queues and aborts every request they held (exchanges
    // first), handing the failure tasks they give back to scheduler's notify pool, shuts the host
    // manager down and drops it.
    void shutdown(sockets::jscheduler::IScheduler* scheduler) override;
    // Asks each queued request (exchanges, then downloads) whether it still waits for a connection;
    // one that does not leaves its queue and its failure task goes to the scheduler's notify pool.
    // Nothing before the first kickoff.
    void checkQueues(sockets::jscheduler::IScheduler* scheduler) override;

    // From the host manager: dispatch again.
    void onHostIdle() override;
    void onConnectAttemptFailed() override;
    // From the host manager: when no connection is left the queued requests' waits start anew, so
    // that they are not timed out for the time they waited on the lost one; then dispatch.
    void onHostLost() override;

    // A request that is still queued leaves its queue silently; one that runs is aborted on its
    // connection by a CancelTask. Any thread.
    void cancelRequest(const IHttpRequest* request) override;

    // From the link monitor's thread: posts a ConnectionEstablishedTask that dispatches.
    void linkConnectionEstablished(uint32_t kind) override;
    void linkConnectionLost() override {}
    void defaultRouteChanged(uint32_t /*kind*/) override {}

private:
    friend class HttpsServerAgentTestPeer;

    // Queues request on queue and posts a kickoff; 2035 once queue is closed.
    QDResult enqueue(RequestQueue& queue, const IHttpRequestPtr& request);
    // Posts task to the session's scheduler; a failure is logged.
    void post(const sockets::jscheduler::ISchedulerTaskPtr& task);
    // Makes the host manager on the first run, then dispatches; nothing after shutdown.
    void kickoff(sockets::jscheduler::IScheduler* scheduler);
    // Hands queued requests to the host manager's connections, opening connections as it goes.
    void dispatchRequests();
    // Whether the host manager may be asked to serve: an idle connection takes a request at once, and a
    // new one is worth opening only for a queued request that no pending connection will take. Runs the
    // manager's hand-over check first, so that an idle connection it would close counts for nothing.
    bool wantsHost(HttpsHostManager& hosts);
    // Takes the queue's first request to an idle connection; puts it back when none is left.
    void dispatchExchange(HttpsHostManager& hosts);
    void dispatchDownload(HttpsHostManager& hosts);
    // Lets each request of queue that no longer waits leave with its failure task.
    static void checkQueue(RequestQueue& queue, bool hostConnected,
                           sockets::jscheduler::IScheduler* scheduler);
    // Closes both queues and aborts every request they held, exchanges first; their failure tasks
    // go to scheduler's notify pool.
    void abortQueued(sockets::jscheduler::IScheduler* scheduler);

    const sockets::jinet::IHttpsSocketProviderPtr provider_;
    const sockets::jinet::IJInetLinkConnectMonitorPtr linkMonitor_;  // service 407; may be empty
    const int32_t schedulerId_;                                      // the session's scheduler
    const IHttpsManagedHostFactoryPtr hostFactory_;
    RequestQueue exchangeQueue_;  // responses collected in memory
    RequestQueue downloadQueue_;  // file and push-stream downloads
    // Scheduler thread only: made by the first kickoff, dropped by shutdown.
    HttpsHostManagerPtr hostManager_;
    bool isShutdown_ = false;  // scheduler thread only
};

using HttpsServerAgentPtr = std::shared_ptr<HttpsServerAgent>;

}  // namespace comm::http
