#include "comm/http/HttpSession.h"

#include <atomic>
#include <cstdio>
#include <utility>

#include "comm/http/HttpBandwidthStreamFactory.h"
#include "comm/http/HttpUriParser.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDDynamicPoolWorkerThread.h"
#include "qdrt/threads/QDEvent.h"
#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/threads/QDSync.h"
#include "sockets/jscheduler/ISchedulerTask.h"
#include "sockets/jscheduler/JSchedulerInterface.h"

namespace comm::http {

namespace {

namespace JSchedulerInterface = sockets::jscheduler::JSchedulerInterface;

// Sessions starting at the same moment; the number in an own scheduler's name.
std::atomic<uint32_t> gStartingSessions{0};

// "http" and the number of sessions starting at this moment: sessions started one after another
// are all "http1".
QDString makeSchedulerName() {
    const uint32_t number = ++gStartingSessions;
    char name[16];
    std::snprintf(name, sizeof(name), "http%u", number);
    --gStartingSessions;
    return QDString(name);
}

}  // namespace

// Runs the session's start-up on its scheduler thread; start waits on the event for the result.
class HttpSession::StartupTask : public sockets::jscheduler::ISchedulerTask {
public:
    explicit StartupTask(HttpSessionPtr session) : session_(std::move(session)) {}

    void executeTask(sockets::jscheduler::IScheduler* scheduler) override {
        result_ = session_->onSchedulerStarted(scheduler);
        qdReportResultIfError(QDLogLevel::eError, event_.set(), QD_LOCATION);
    }

    // The start-up's result once the event is set.
    QDResult wait(uint32_t timeoutMs) {
        QD_RETURN_IF_ERROR(event_.wait(timeoutMs));
        return result_;
    }

private:
    const HttpSessionPtr session_;
    QDResult result_{QDError::eNoError};  // written before the event is set
    QDEvent event_{"HttpSessionStartupTask", QDEvent::kManualReset, 0};
};

// Runs the session's shutdown work on its scheduler thread. The event is set only once every
// agent is shut down: shutdown may destroy the scheduler as soon as it is.
class HttpSession::ShutdownTask : public sockets::jscheduler::ISchedulerTask {
public:
    explicit ShutdownTask(HttpSessionPtr session) : session_(std::move(session)) {}

    void executeTask(sockets::jscheduler::IScheduler* scheduler) override {
        session_->shutdownOnScheduler(scheduler);
        qdReportResultIfError(QDLogLevel::eError, event_.set(), QD_LOCATION);
    }

    QDResult wait() { return event_.wait(QDSync::kWaitForever); }

private:
    const HttpSessionPtr session_;
    QDEvent event_{"HttpSessionShutdownTask", QDEvent::kManualReset, 0};
};

// Destroys an own scheduler from its notify worker, after every notification handed over before
// it. Its event is set when the task goes, run or dropped by a scheduler that stops meanwhile, so
// that a shutdown waiting for it cannot hang.
class HttpSession::SchedulerEndTask : public QDTask {
public:
    SchedulerEndTask(int32_t schedulerId, std::shared_ptr<QDEvent> gone)
        : QDTask("HttpSessionSchedulerEnd", 0), schedulerId_(schedulerId), gone_(std::move(gone)) {}
    ~SchedulerEndTask() override { qdReportResultIfError(QDLogLevel::eError, gone_->set(), QD_LOCATION); }

    QDResult run(QDThread* /*thread*/) override {
        // Never waits for the thread, so it is safe on a thread of the scheduler.
        qdReportResultIfError(QDLogLevel::eWarning, JSchedulerInterface::destroyScheduler(schedulerId_),
                              QD_LOCATION);
        return QDError::eNoError;
    }

private:
    const int32_t schedulerId_;
    const std::shared_ptr<QDEvent> gone_;  // never empty
};

// The periodic purge. It holds the session weakly, so a session released without shutdown (whose
// scheduler belongs to someone else) does not live on in it: the task then leaves the scheduler.
class HttpSession::IdleTask : public sockets::jscheduler::ISchedulerTask,
                              public std::enable_shared_from_this<IdleTask> {
public:
    explicit IdleTask(std::weak_ptr<HttpSession> session) : session_(std::move(session)) {}

    void executeTask(sockets::jscheduler::IScheduler* scheduler) override {
        const HttpSessionPtr session = session_.lock();
        if (session == nullptr) {
            scheduler->removeTask(shared_from_this());
            return;
        }
        session->onIdle(scheduler);
    }

private:
    const std::weak_ptr<HttpSession> session_;
};

HttpSession::HttpSession() = default;

HttpSession::~HttpSession() = default;

QDResult HttpSession::start(uint32_t networkInstance) {
    int32_t schedulerId = 0;
    QD_RETURN_IF_ERROR(
        JSchedulerInterface::createScheduler(makeSchedulerName(), kSchedulerPollMs, schedulerId));
    {
        QDMutexLock guard(mutex_);
        networkInstance_ = networkInstance;
        schedulerId_ = schedulerId;
        ownsScheduler_ = true;
    }
    const QDResult started = startCommon();
    if (started._isQDResultError()) {
        // A late start-up task only schedules its idle task on a scheduler that is going anyway.
        qdReportResultIfError(QDLogLevel::eWarning, JSchedulerInterface::destroyScheduler(schedulerId),
                              QD_LOCATION);
        QDMutexLock guard(mutex_);
        schedulerId_ = 0;
        ownsScheduler_ = false;
        return QD_ERROR_RETURNED(started);
    }
    return QDError::eNoError;
}

QDResult HttpSession::start(uint32_t networkInstance, int32_t schedulerId) {
    {
        QDMutexLock guard(mutex_);
        networkInstance_ = networkInstance;
        schedulerId_ = schedulerId;
        ownsScheduler_ = false;
    }
    const QDResult started = startCommon();
    if (started._isQDResultError()) {
        QDMutexLock guard(mutex_);
        schedulerId_ = 0;
        return QD_ERROR_RETURNED(started);
    }
    return QDError::eNoError;
}

void HttpSession::shutdown() {
    int32_t schedulerId = 0;
    bool ownsScheduler = false;
    bool onSchedulerThread = false;
    sockets::jscheduler::IScheduler* scheduler = nullptr;
    {
        QDMutexLock guard(mutex_);
        if (shutdownStarted_) {
            return;
        }
        shutdownStarted_ = true;
        beginShutdown();
        schedulerId = schedulerId_;
        ownsScheduler = ownsScheduler_;
        onSchedulerThread = isSchedulerThread();
        scheduler = scheduler_;
        if (schedulerId != 0 && ownsScheduler) {
            schedulerGone_ = std::make_shared<QDEvent>("HttpSessionSchedulerGone", QDEvent::kManualReset, 0);
        }
    }
    if (schedulerId == 0) {
        bodyChunkCalls_->close();
        return;
    }
    bool endHandedOver = false;  // shutdownOnScheduler ran, and so handed an own scheduler's end over
    if (onSchedulerThread) {
        // Waiting for a task of this very thread would never end: the work is done here.
        shutdownOnScheduler(scheduler);
        endHandedOver = true;
    } else {
        const auto task = std::make_shared<ShutdownTask>(shared_from_this());
        const QDResult posted = JSchedulerInterface::postTask(schedulerId, task, true);
        if (posted._isQDResultError()) {
            // The scheduler is gone or going: nothing runs on it any more to be waited for.
            qdReportResult(QDLogLevel::eWarning, posted, QD_LOCATION);
        } else {
            qdReportResultIfError(QDLogLevel::eError, task->wait(), QD_LOCATION);
            endHandedOver = true;
        }
    }
    if (ownsScheduler && !endHandedOver) {
        qdReportResultIfError(QDLogLevel::eWarning, JSchedulerInterface::destroyScheduler(schedulerId),
                              QD_LOCATION);
    } else if (ownsScheduler && !onSchedulerThread && !QDDynamicPoolWorkerThread::isAnyWorkerCalling()) {
        // The scheduler thread and the notify worker (a listener letting the last handle go) cannot
        // wait for the notify worker; every other caller sees the scheduler gone on return.
        qdReportResultIfError(QDLogLevel::eError, schedulerGone_->wait(QDSync::kWaitForever), QD_LOCATION);
    }
    {
        QDMutexLock guard(mutex_);
        schedulerId_ = 0;
    }
    // Without the mutex: a listener still inside onBodyChunk may call the session.
    bodyChunkCalls_->close();
}

void HttpSession::beginShutdown() {
    QDMutexLock guard(mutex_);
    _isShutdown = true;
    // An answer the scheduler reads before the shutdown's work gets there frees its connection: the
    // next queued request must not leave on it.
    agentManager_.closeQueues();
}

QDResult HttpSession::setServerIdleTimeout(uint32_t seconds) {
    QDMutexLock guard(mutex_);
    QD_CHECK_STATE(!_isShutdown);
    agentManager_.setIdleTimeout(seconds);
    idleTimeoutSeconds_ = seconds;
    return QDError::eNoError;
}

QDResult HttpSession::getServerIdleTimeout(uint32_t& seconds) {
    QDMutexLock guard(mutex_);
    QD_CHECK_STATE(!_isShutdown);
    seconds = idleTimeoutSeconds_;
    return QDError::eNoError;
}

QDResult HttpSession::setBandwidthProvider(const bandwidthapi::IGrantProviderPtr& provider,
                                           uint32_t commonParam, uint32_t receiveParam, uint32_t sendParam) {
    QDMutexLock guard(mutex_);
    QD_CHECK_STATE(!_isShutdown);
    // A factory without a provider would fail every connection that asks it for a stream.
    QD_CHECK_PARAMETER(provider != nullptr);
    bandwidthStreamFactory_ =
        std::make_shared<HttpBandwidthStreamFactory>(provider, commonParam, receiveParam, sendParam);
    return QDError::eNoError;
}

QDResult HttpSession::getCookies(const QDString& host, const QDString& path, bool fromHttp, bool secure,
                                 QDString& cookies) {
    QDMutexLock guard(mutex_);
    QD_CHECK_STATE(!_isShutdown);
    if (cookieJar_ == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotInitialized);
    }
    QD_RETURN_IF_ERROR(cookieJar_->getCookies(host, path, fromHttp, secure, cookies));
    return QDError::eNoError;
}

QDResult HttpSession::acquireServerAgent(const io::ffo::CFFOAddressSet& servers,
                                         const IHttpServerAgentFactoryPtr& factory,
                                         IHttpServerAgentPtr& agent) {
    QDMutexLock guard(mutex_);
    QD_CHECK_STATE(!_isShutdown);
    return agentManager_.getServerAgent(servers, factory, networkInstance_, schedulerId_,
                                        bandwidthStreamFactory_, agent);
}

void HttpSession::releaseServerAgent(const io::ffo::CFFOAddressSet& servers) {
    QDMutexLock guard(mutex_);
    if (_isShutdown) {
        return;
    }
    agentManager_.releaseServerAgent(servers, clock_->getMilliseconds());
}

const HttpCookieManagerPtr& HttpSession::getCookieJar() const {
    // Set by start before the session is handed out, and never changed afterwards.
    return cookieJar_;
}

sockets::jscheduler::ISchedulerClockPtr HttpSession::getClock() const {
    QDMutexLock guard(mutex_);
    return clock_;
}

uint64_t HttpSession::getResponseBodyLimit() const {
    QDMutexLock guard(mutex_);
    return responseBodyLimit_;
}

QDResult HttpSession::parseUriAsync(const QDString& uri, const IHttpUriParseListenerPtr& listener) {
    QDMutexLock guard(mutex_);
    QD_CHECK_STATE(!_isShutdown);
    QD_CHECK_PARAMETER(listener != nullptr);
    uriParseManager_->addParser(std::make_shared<HttpUriParser>(uri, listener));
    return QDError::eNoError;
}

QDResult HttpSession::parseUri(const QDString& uri, const IHttpUriParseListenerPtr& listener, bool& parsed,
                               QDString& scheme, QDString& hostPort, io::ffo::CFFOAddressSet& servers,
                               QDString& resource) {
    {
        QDMutexLock guard(mutex_);
        QD_CHECK_STATE(!_isShutdown);
        QD_CHECK_PARAMETER(listener != nullptr);
    }
    // Plain text work: it needs neither the session's lock nor its thread.
    parsed = !HttpUriParser::parseAbsoluteUri(uri, scheme, hostPort, servers, resource)._isQDResultError();
    if (!parsed) {
        QD_RETURN_IF_ERROR(parseUriAsync(uri, listener));
    }
    return QDError::eNoError;
}

QDResult HttpSession::reportUriFailureAsync(const QDResult& failure,
                                            const IHttpUriParseListenerPtr& listener) {
    QDMutexLock guard(mutex_);
    QD_CHECK_STATE(!_isShutdown);
    QD_CHECK_PARAMETER(listener != nullptr);
    uriParseManager_->addParser(std::make_shared<HttpUriParser>(failure, listener));
    return QDError::eNoError;
}

QDResult HttpSession::startCommon() {
    int32_t schedulerId = 0;
    {
        QDMutexLock guard(mutex_);
        schedulerId = schedulerId_;
        uriParseManager_ = std::make_shared<HttpUriParseManager>(schedulerId);
        cookieJar_ = std::make_shared<HttpCookieManager>();
    }
    const auto task = std::make_shared<StartupTask>(shared_from_this());
    QD_RETURN_IF_ERROR(JSchedulerInterface::postTask(schedulerId, task, true));
    QD_RETURN_IF_ERROR(task->wait(kStartupWaitMs));
    return QDError::eNoError;
}

QDResult HttpSession::onSchedulerStarted(sockets::jscheduler::IScheduler* scheduler) {
    QDMutexLock guard(mutex_);
    schedulerThread_ = std::this_thread::get_id();
    scheduler_ = scheduler;
    clock_ = scheduler->getClock();
    idleTask_ = std::make_shared<IdleTask>(weak_from_this());
    scheduler->schedulePeriodicTask(idleTask_, kIdlePeriodMs);
    return QDError::eNoError;
}

void HttpSession::onIdle(sockets::jscheduler::IScheduler* scheduler) {
    // Under the mutex throughout: providers acquire and release agents on other threads, and the
    // registry must not change while the purge walks it.
    QDMutexLock guard(mutex_);
    if (_isShutdown) {
        return;
    }
    agentManager_.purge(scheduler->getClock()->getMilliseconds(), scheduler);
    cookieJar_->removeExpiredCookies();
}

void HttpSession::shutdownOnScheduler(sockets::jscheduler::IScheduler* scheduler) {
    QDMutexLock guard(mutex_);
    if (idleTask_ != nullptr) {
        scheduler->removeTask(idleTask_);
        idleTask_.reset();
    }
    agentManager_.shutdownAll(scheduler);
    if (schedulerGone_ != nullptr) {
        scheduler->runNotifyTask(std::make_shared<SchedulerEndTask>(schedulerId_, schedulerGone_));
    }
}

bool HttpSession::isSchedulerThread() const {
    return schedulerThread_ == std::this_thread::get_id();
}

}  // namespace comm::http
