// One HTTP session: the scheduler thread on which all of its connection work runs (its own, or an
// existing one it only uses), the server agents of its targets, its cookie jar, its asynchronous
// address parses, the optional bandwidth stream factory, and a task every 5000 ms that retires
// unused agents, fails requests that waited too long and drops expired cookies. Held by shared
// pointer by its HttpSessionExternal handles, its providers and its start-up and shutdown tasks
// (the idle task holds it weakly). Its operations may be called from any thread; they run under
// its recursive mutex, except the waits of start and shutdown. Times of the agents are the
// scheduler's clock in milliseconds (the uptime clock; a test's fake one).
#pragma once

#include <cstdint>
#include <memory>
#include <thread>

#include "comm/bandwidthapi/IGrantProvider.h"
#include "comm/http/HttpCookieManager.h"
#include "comm/http/HttpResponseBodyCollector.h"
#include "comm/http/HttpServerAgentManager.h"
#include "comm/http/HttpUriParseManager.h"
#include "comm/http/IHttpBandwidthStreamFactory.h"
#include "comm/http/IHttpServerAgent.h"
#include "comm/http/IHttpServerAgentFactory.h"
#include "comm/http/IHttpUriParseListener.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDCallGate.h"
#include "qdrt/threads/QDEvent.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/ISchedulerClock.h"

namespace comm::http {

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    // The scheduler tasks of the session; defined in the source file.
    class StartupTask;
    class ShutdownTask;
    class IdleTask;
    class SchedulerEndTask;

    // The agents' idle time-out of a new session (300 s).
    static constexpr uint32_t kDefaultIdleTimeoutSeconds = 300;
    // How often the idle task runs (5000 ms), and so how late an idle agent retires.
    static constexpr uint32_t kIdlePeriodMs = 5000;
    // The own scheduler's poll period (20 ms).
    static constexpr uint32_t kSchedulerPollMs = 20;
    // How long start waits for its task to run on the scheduler (1000 ms).
    static constexpr uint32_t kStartupWaitMs = 1000;

    // Make it with std::make_shared; it is of use only once started.
    HttpSession();
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // Starts on a new scheduler thread named "http" and a number, which the session destroys at
    // shutdown: the registry's failure, or that of the common start, passed up. A scheduler made
    // before a failure is destroyed again. Once, before the session is handed out.
    QDResult start(uint32_t networkInstance);
    // Starts on the existing scheduler schedulerId, which the session never destroys: the common
    // start's failure (2008 for an unknown scheduler) passed up. Once, before the session is
    // handed out.
    QDResult start(uint32_t networkInstance, int32_t schedulerId);
    // Refuses all further work and has every agent close its queues, so that no queued request goes
    // to a connection from now on (beginShutdown), then removes the idle task and shuts every agent
    // down on the scheduler thread, which fails the requests still queued, and returns once that is
    // done (on that thread itself it does the work at once). Its own scheduler it destroys from its
    // notify worker, after the notifications handed over before (the failures of the requests the
    // agents gave up among them), and waits for that unless it runs on the scheduler thread or a
    // pool worker, which cannot wait for the notify worker. Last it closes the gate of its
    // listeners' body chunks and waits until no listener is inside onBodyChunk on another thread
    // (getBodyChunkCalls); none is called after it returns. Repeats return at once; a session never
    // started only refuses work from then on.
    void shutdown();
    // The first step of shutdown alone, on the calling thread: refuses all further work and closes
    // every agent's queues, so that no queued request goes to a connection, nor any new one is
    // queued. A caller that shuts several sessions down takes it for each of them first, so that none
    // sends a queued request while another is shut down. Repeats do nothing.
    void beginShutdown();

    // The agents released from now on are kept seconds after their last user; 2035 after shutdown.
    QDResult setServerIdleTimeout(uint32_t seconds);
    // The time-out as last set, 300 at first; 2035 after shutdown.
    QDResult getServerIdleTimeout(uint32_t& seconds);
    // Agents made from now on throttle their connections through provider (2005 when null), which
    // gets the three values unchanged; 2035 after shutdown.
    QDResult setBandwidthProvider(const bandwidthapi::IGrantProviderPtr& provider, uint32_t commonParam,
                                  uint32_t receiveParam, uint32_t sendParam);
    // Appends the jar's cookies for host and path to cookies: the jar's result, a failure passed
    // up; 2007 without a jar, 2035 after shutdown.
    QDResult getCookies(const QDString& host, const QDString& path, bool fromHttp, bool secure,
                        QDString& cookies);

    // The agent of servers, made with factory when there is none, with one more user: the
    // manager's result; 2035 after shutdown. Each success is matched by one releaseServerAgent.
    QDResult acquireServerAgent(const io::ffo::CFFOAddressSet& servers,
                                const IHttpServerAgentFactoryPtr& factory, IHttpServerAgentPtr& agent);
    // One user of the agent of servers is gone; its idle time-out counts from the last one. Nothing
    // after shutdown or for servers without an agent.
    void releaseServerAgent(const io::ffo::CFFOAddressSet& servers);
    // The session's cookie jar; empty before start.
    const HttpCookieManagerPtr& getCookieJar() const;
    // The scheduler's clock, which measures its requests' waits; empty before start.
    sockets::jscheduler::ISchedulerClockPtr getClock() const;
    // The largest response body an exchange of the session collects, in bytes.
    uint64_t getResponseBodyLimit() const;
    // The gate every pushed body chunk passes on its way to a listener; shutdown closes it.
    const std::shared_ptr<QDCallGate>& getBodyChunkCalls() const { return bodyChunkCalls_; }

    // Parses uri on the scheduler and reports to listener on the Notify worker: 2000 once queued;
    // 2035 after shutdown.
    QDResult parseUriAsync(const QDString& uri, const IHttpUriParseListenerPtr& listener);
    // Parses uri at once, on the calling thread (HttpUriParser::parseAbsoluteUri): 2000 with parsed
    // set and the pieces written when it parses; when it does not, 2000 with parsed clear, and
    // listener hears the failure on the Notify worker, as through parseUriAsync. 2035 after shutdown.
    QDResult parseUri(const QDString& uri, const IHttpUriParseListenerPtr& listener, bool& parsed,
                      QDString& scheme, QDString& hostPort, io::ffo::CFFOAddressSet& servers,
                      QDString& resource);
    // Hands failure to listener's onUriParseFailure on the Notify worker, through the parse queue as
    // a failed parse would be: 2000 once queued; 2035 after shutdown.
    QDResult reportUriFailureAsync(const QDResult& failure, const IHttpUriParseListenerPtr& listener);

private:
    friend class HttpSessionTestPeer;

    // The start shared by both forms: parse manager, cookie jar, and the start-up task run on the
    // scheduler within kStartupWaitMs.
    QDResult startCommon();
    // Start-up on the scheduler thread: notes the thread and its clock, schedules the idle task.
    QDResult onSchedulerStarted(sockets::jscheduler::IScheduler* scheduler);
    // The idle task's work on the scheduler thread: purges the agents and the cookies.
    void onIdle(sockets::jscheduler::IScheduler* scheduler);
    // Shutdown's work on the scheduler thread: the idle task goes, every agent is shut down, and an
    // own scheduler's end is handed to its notify pool.
    void shutdownOnScheduler(sockets::jscheduler::IScheduler* scheduler);
    // Whether the calling thread is the session's scheduler thread.
    bool isSchedulerThread() const;

    mutable QDThreadMutex mutex_;   // recursive; guards every member below but the consts
    uint32_t networkInstance_ = 0;  // the network instance the agents connect through
    int32_t schedulerId_ = 0;       // the registry's identifier of the scheduler; 0 when there is none
    bool ownsScheduler_ = false;    // made by start, destroyed by shutdown
    bool _isShutdown = false;       // set once by beginShutdown; then most operations answer 2035
    bool shutdownStarted_ = false;  // set once by shutdown
    // The scheduler's thread and the scheduler itself (valid on that thread only) and its clock,
    // noted by the start-up task; unset before it ran.
    std::thread::id schedulerThread_;
    sockets::jscheduler::IScheduler* scheduler_ = nullptr;  // not owned
    sockets::jscheduler::ISchedulerClockPtr clock_;         // shared with the scheduler
    HttpServerAgentManager agentManager_{kDefaultIdleTimeoutSeconds};
    uint32_t idleTimeoutSeconds_ = kDefaultIdleTimeoutSeconds;  // as last set
    HttpUriParseManagerPtr uriParseManager_;                    // made by start
    IHttpBandwidthStreamFactoryPtr bandwidthStreamFactory_;     // empty until setBandwidthProvider
    std::shared_ptr<IdleTask> idleTask_;                        // from start-up to shutdown
    HttpCookieManagerPtr cookieJar_;                            // made by start
    // Bytes; a peer's body never takes more memory (tests set a smaller one).
    uint64_t responseBodyLimit_ = HttpResponseBodyCollector::kDefaultBodyLimit;
    // Set once an own scheduler's end task has gone (run, or dropped with the scheduler); made by
    // shutdown, empty before and for a scheduler of someone else.
    std::shared_ptr<QDEvent> schedulerGone_;
    // Never changes; shared with the body writers of the session's push-stream downloads.
    const std::shared_ptr<QDCallGate> bodyChunkCalls_ = std::make_shared<QDCallGate>();
};

using HttpSessionPtr = std::shared_ptr<HttpSession>;

}  // namespace comm::http
