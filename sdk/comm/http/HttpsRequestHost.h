// One HTTPS connection to a server for a server agent's host manager: it opens the connection
// through the network layer's HTTPS socket provider, runs one request at a time over it with an
// HttpsIoCoordinator, keeps it while idle (watching it: any readability ends it, and so does a
// watch that cannot be started) and tells the manager of every change. A connection that turned out
// not to be encrypted carries no request (4003 before any byte), and one is reused only when the
// engine's verdict on the last response allows it (JHttpResponse::mayKeepConnectionWatched, taken
// as the exchange completes); the watch covers the idle time after it, since the scheduler reports
// readiness before it runs the tasks that hand the next request over. A failed exchange always ends
// the connection.
// Owns its coordinator factory, the current coordinator, the throttles and the bandwidth stream of
// its connection; shares the socket with the coordinators and the current request with the agent.
// Points at the scheduler (outlives it) and weakly at the manager. Made only by
// HttpsManagedHostFactory, under a shared pointer. Scheduler thread only, no lock.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/HttpRequest.h"
#include "comm/http/IHttpBandwidthStream.h"
#include "comm/http/IHttpBandwidthStreamFactory.h"
#include "comm/http/IHttpRequest.h"
#include "comm/http/IHttpRequestHost.h"
#include "comm/http/IHttpsCoordinatorFactory.h"
#include "comm/http/IHttpsManagedHost.h"
#include "comm/http/IHttpsManagedHostListener.h"
#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/IHttpBodyListener.h"
#include "sockets/jhttp/IHttpBodyReader.h"
#include "sockets/jhttp/IHttpCoordListener.h"
#include "sockets/jhttp/JHttpRequest.h"
#include "sockets/jhttp/JHttpResponse.h"
#include "sockets/jinet/connect/ISocketConnectListener.h"
#include "sockets/jinet/connect/ISocketConnector.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/ISocketEvent.h"
#include "sockets/jscheduler/JMinTimeoutHelperT.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JStreamThrottle.h"
#include "sockets/jscheduler/JTimeoutHelperT.h"

namespace comm::http {

class HttpsRequestHost : public sockets::jscheduler::JTimeoutHelperT<HttpsRequestHost>,
                         public sockets::jscheduler::JMinTimeoutHelperT<HttpsRequestHost>,
                         public IHttpsManagedHost,
                         public IHttpRequestHost,
                         public sockets::jinet::ISocketConnectListener,
                         public sockets::jhttp::IHttpCoordListener,
                         public sockets::jhttp::IHttpBodyListener,
                         public sockets::jscheduler::ISocketEvent,
                         public std::enable_shared_from_this<HttpsRequestHost> {
public:
    // How long the provider may take to connect (30 s).
    static constexpr uint32_t kConnectTimeoutMs = 30000;
    // The limit of a whole exchange (24 h): in practice only the per-stage limit ends one.
    static constexpr uint32_t kOverallTimeoutMs = 86400000;
    // How long an idle connection is kept (15 min).
    static constexpr uint32_t kIdleTimeoutMs = 900000;
    // How long an idle connection keeps its bandwidth stream (15 s).
    static constexpr uint32_t kBandwidthReleaseMs = 15000;
    // A throttle quota that restricts nothing (bytes per second).
    static constexpr uint64_t kUnrestricted = 0x7FFFFFFF;

    // bandwidth may be empty (no throttles, no stream). Make it with std::make_shared, then
    // initialize.
    HttpsRequestHost(sockets::jscheduler::IScheduler* scheduler,
                     std::weak_ptr<IHttpsManagedHostListener> listener,
                     std::shared_ptr<IHttpsCoordinatorFactory> coordinatorFactory,
                     IHttpBandwidthStreamFactoryPtr bandwidth);
    ~HttpsRequestHost() override;
    HttpsRequestHost(const HttpsRequestHost&) = delete;
    HttpsRequestHost& operator=(const HttpsRequestHost&) = delete;

    // With a bandwidth stream factory: starts both throttles unrestricted and a started stream over
    // them; a failure is passed up. Nothing otherwise.
    QDResult initialize();

    // IHttpsManagedHost. A connect that cannot be started is reported (onHostConnectFailed) from
    // within connect.
    void connect(const sockets::jinet::IHttpsSocketProviderPtr& provider) override;
    void cancelConnect() override;
    void assignRequest(const IHttpRequestPtr& request) override;
    IHttpRequestPtr getRequest() override { return request_; }
    void abortRequest() override;
    // A connection whose readability cannot be watched is not kept: the host drops it and reports
    // onHostIdleClosed from within the call.
    void startIdle() override;
    void stopIdle() override;
    // A connection that has carried no request has heard nothing: what a new one holds answers no
    // earlier request and is its first request's to read (dropped, it would be made again and again).
    bool heardWhileIdle() override;
    // Ends the host for good: the socket is dropped, a pending connect cancelled and the current
    // request detached without a notification; later events are ignored.
    void close() override;

    // IHttpRequestHost. sendRequest fails the request with 4003 on a connection that is not
    // encrypted and with 2004 when no coordinator can be made, both before any byte.
    void sendRequest(const HttpRequest& request, const IHttpBodyUploadInternalPtr& body,
                     uint32_t timeoutMs) override;
    void dropRequest(const QDTaskPtr& task) override;
    // 2035 outside a response body.
    QDResult readBody(uint8_t* buffer, uint64_t size, uint64_t* got) override;
    void runNotifyTask(const QDTaskPtr& task) override;
    void finishRequest(const QDTaskPtr& task) override;

    // The socket provider's report.
    void handleConnected(const sockets::jscheduler::JSocketPtr& socket, uint32_t index) override;
    void handleConnectFailed(QDResultCode code) override;
    // The coordinator's reports; a time-out (cancelled) fails with 2024 "HTTP timeout".
    void handleHttpCompleted() override;
    void handleHttpFailed(const QDResult& result) override;
    void handleHttpCancelled() override;
    void handleResponseHeaders(const sockets::jhttp::JHttpResponse& response,
                               sockets::jhttp::IHttpBodyReader* reader) override;
    void handleBodyDataAvailable() override;
    // Readability of the idle connection: the server closed it or sent something unasked.
    void handleSocketEvent(const std::shared_ptr<sockets::jscheduler::JSocket>& socket,
                           uint32_t events) override;

private:
    friend class HttpsRequestHostTestPeer;

    // The idle time ran out.
    void _onTimeout() override;
    // The bandwidth-release time ran out.
    void _onMinTimeout() override;

    // The idle connection ends before its time: as when the idle time runs out.
    void endIdle();
    // The running exchange ended: the coordinator and body reader go.
    void endExchange();
    // Fails the current request on its way to the wire; the connection is not reused.
    void failBeforeSending(const QDResult& failure);
    // Stops watching and lets go of the socket.
    void dropSocket();
    // Hands the ending request's notification, if any, to the notify pool; the first step of
    // finishing or dropping a request.
    void handOverOutcome(const QDTaskPtr& task);
    std::shared_ptr<HttpsRequestHost> self() { return shared_from_this(); }

    sockets::jscheduler::IScheduler* const hostScheduler_;                  // not owned; outlives the host
    const std::weak_ptr<IHttpsManagedHostListener> listener_;               // the host manager
    const std::shared_ptr<IHttpsCoordinatorFactory> coordinatorFactory_;    // never empty
    const IHttpBandwidthStreamFactoryPtr bandwidthFactory_;                 // may be empty
    IHttpBandwidthStreamPtr bandwidthStream_;                               // empty without a factory
    std::shared_ptr<sockets::jscheduler::JStreamThrottle> outputThrottle_;  // empty without a factory
    std::shared_ptr<sockets::jscheduler::JStreamThrottle> inputThrottle_;   // empty without a factory
    sockets::jinet::ISocketConnectorPtr connectAttempt_;     // the pending connect; empty when none
    IHttpRequestPtr request_;                                // the request served; empty when none
    IHttpsCoordinatorPtr coordinator_;                       // of request_; empty between exchanges
    sockets::jhttp::IHttpBodyReader* bodyReader_ = nullptr;  // the body stage's; null outside a body
    // What goes to the coordinator of the next exchange; kept so that its texts and header fields
    // keep their memory from request to request.
    sockets::jhttp::JHttpRequest wire_;
    sockets::jscheduler::JSocketPtr socket_;  // the connection; empty before connected and once dropped
    bool encrypted_ = false;                  // the connection is really encrypted
    bool watching_ = false;                   // the idle socket is monitored
    bool closeAfter_ = false;                 // the connection must not carry another request
    bool closed_ = false;                     // close was called; events are ignored
    bool carried_ = false;                    // a request was assigned to the connection
};

}  // namespace comm::http
