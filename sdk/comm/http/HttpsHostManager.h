// The connections (hosts) of one server agent. Every host sits in exactly one of five lists by its
// state: waiting for the reconnect timer, connecting, idle, running a download, running an
// exchange. The manager opens at most two connections, hands requests to idle hosts, moves hosts
// between the lists as they report, backs off between connection attempts after a failure (2, 4,
// 8, 16, then 30 s; a connection resets it) and tells its agent of every change, last, so that the
// agent can dispatch its queues.
//
// Held by shared pointer by its agent; hosts and the reconnect timer hold it weakly. Owns the hosts
// and the factory; points at the scheduler, which must outlive it, and weakly at the listener.
// Scheduler thread only, no lock. After shutdown every report and request is ignored.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "comm/http/IHttpRequest.h"
#include "comm/http/IHttpsHostManagerListener.h"
#include "comm/http/IHttpsManagedHost.h"
#include "comm/http/IHttpsManagedHostFactory.h"
#include "comm/http/IHttpsManagedHostListener.h"
#include "sockets/jinet/connect/IHttpsSocketProvider.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JMinTimeoutHelperT.h"

namespace comm::http {

class HttpsHostManager : public IHttpsManagedHostListener,
                         public sockets::jscheduler::JMinTimeoutHelperT<HttpsHostManager>,
                         public std::enable_shared_from_this<HttpsHostManager> {
public:
    // The first delay after a failed connection attempt, doubled after each further one.
    static constexpr uint32_t kFirstBackoffMs = 2000;
    // The longest delay between connection attempts (30 s).
    static constexpr uint32_t kMaxBackoffMs = 30000;

    // Hosts come from factory, connect through provider (may be empty: the hosts decide) and live
    // on scheduler; listener hears of changes. Make it with std::make_shared.
    HttpsHostManager(IHttpsManagedHostFactoryPtr factory, sockets::jinet::IHttpsSocketProviderPtr provider,
                     sockets::jscheduler::IScheduler* scheduler,
                     std::weak_ptr<IHttpsHostManagerListener> listener);
    HttpsHostManager(const HttpsHostManager&) = delete;
    HttpsHostManager& operator=(const HttpsHostManager&) = delete;
    ~HttpsHostManager() override = default;

    // A download runs.
    bool hasBusyDownload() const { return !downloadHosts_.empty(); }
    // An exchange runs.
    bool hasBusyExchange() const { return !exchangeHosts_.empty(); }
    // A host waits for the timer or is connecting.
    bool hasPendingHost() const { return !waitingHosts_.empty() || !connectingHosts_.empty(); }
    // The hosts that wait for the timer or are connecting.
    size_t pendingHostCount() const { return waitingHosts_.size() + connectingHosts_.size(); }
    // A host is connected: idle or busy.
    bool hasConnectedHost() const { return hasIdleHost() || hasBusyDownload() || hasBusyExchange(); }
    bool hasIdleHost() const { return !idleHosts_.empty(); }

    // True when an idle host can take an exchange. Otherwise, while at most one other host is
    // pending or busy, opens a new connection (the request waits for it) and answers false.
    bool canServeExchange();
    // As canServeExchange for a download; false at once while another download runs.
    bool canServeDownload();

    // The hand-over check: closes and forgets the idle hosts whose connections heard anything since
    // their last answers, which must carry no request. canServeExchange and canServeDownload run it
    // first; a caller that counts idle hosts runs it before it counts.
    void dropIdleHostsThatHeardAnything();

    // Starts the request on the first idle host; false, changing nothing, when none is idle.
    bool assignExchange(const IHttpRequestPtr& request);
    // As assignExchange; also false while another download runs.
    bool assignDownload(const IHttpRequestPtr& request);
    // Aborts the request on the busy host that runs it (downloads first); nothing when none does.
    void cancelRequest(const IHttpRequest* request);
    // Once: closes every connecting, idle and busy host, stops the reconnect timer and drops the
    // waiting hosts, which never connected.
    void shutdown();

    void onHostConnected(const IHttpsManagedHostPtr& host) override;
    void onHostConnectFailed(const IHttpsManagedHostPtr& host) override;
    void onHostClosing(const IHttpsManagedHostPtr& host) override;
    void onRequestAborted(const IHttpsManagedHostPtr& host) override;
    void onHostIdleClosed(const IHttpsManagedHostPtr& host) override;
    void onRequestDone(const IHttpsManagedHostPtr& host) override;

protected:
    // The reconnect timer fired: the waiting hosts start connecting, in order.
    virtual void onReconnectTimer();
    void _onMinTimeout() override { onReconnectTimer(); }

private:
    friend class HttpsHostManagerTestPeer;

    using THostList = std::vector<IHttpsManagedHostPtr>;

    // True with an idle host (one that heard nothing since its last answer). Otherwise opens a new
    // connection while at most one other host is pending or busy, and answers false.
    bool serveOrOpen();
    // Asks the factory for a host: it waits while the reconnect timer runs, else connects now.
    // Nothing happens when the factory fails.
    void makeHost();
    // Moves the first idle host to busy and gives it the request.
    void assignTo(THostList& busy, const IHttpRequestPtr& request);
    // The host joins the idle list and starts its keep-alive watch; the listener hears last, unless
    // the host reported its connection closed meanwhile.
    void makeIdle(const IHttpsManagedHostPtr& host);
    // Removes the host from the download list, else the exchange list; false when in neither.
    bool removeBusy(const IHttpsManagedHost* host);
    std::shared_ptr<IHttpsHostManagerListener> listener() const { return listener_.lock(); }

    const IHttpsManagedHostFactoryPtr factory_;
    const sockets::jinet::IHttpsSocketProviderPtr provider_;   // handed to every host that connects
    const std::weak_ptr<IHttpsHostManagerListener> listener_;  // the agent
    // Each in insertion order; a host is in at most one of them.
    THostList waitingHosts_;     // made while the reconnect timer ran; connect when it fires
    THostList connectingHosts_;  // opening their connection
    THostList idleHosts_;        // connected, without a request
    THostList downloadHosts_;    // connected, running a download
    THostList exchangeHosts_;    // connected, running an exchange
    uint32_t backoffMs_ = 0;     // the delay of the last reconnect timer; 0 once a host connected
    bool isShutdown_ = false;
};

using HttpsHostManagerPtr = std::shared_ptr<HttpsHostManager>;

}  // namespace comm::http
