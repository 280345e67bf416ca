/*
 * Tests one HttpsExchangeRequest against Surroundings, a single object serving as both the agent's
 * queue host and the request host. Surroundings records each call as text and keeps the tasks it
 * is handed; runTasks executes them as the notify worker would. Caller records what the listener
 * heard. Each test builds an ExchangeRig with a fake clock, advances time or drives host
 * callbacks, then compares the recorded calls and heard lines with the expected ones. Between them
 * they cover the queue-wait timeout, touch, cancels before, during and after the outcome, and the
 * shutdown of the agent.
 */
#include "comm/http/HttpsExchangeRequest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comm/http/IHttpRequestHost.h"
#include "comm/http/IHttpRequestQueueHost.h"
#include "sockets/jscheduler/testing/JFakeSchedulerClock.h"

namespace comm::http {
namespace {

// Appears in the expected calls as "send 5000", because startOnHost passes the timeout straight to
// sendRequest.
constexpr uint32_t kExchangeTimeoutMs = 5000;

class Caller : public IHttpExchangeListener {
public:
    QDResult onExchangeSuccess(const HttpResponse& response, const QDMemBlock& /*body*/) override {
        heard.push_back("success " + std::to_string(response.statusCode));
        return QDError::eNoError;
    }
    QDResult handleFailure(const QDResult& failure) override {
        const std::string text = failure.getText();
        // The text without the location the failure was made at.
        heard.push_back("failure " + std::to_string(failure.getCode()) + " " +
                        text.substr(0, text.find(" at ")));
        return QDError::eNoError;
    }
    std::vector<std::string> heard;
};

// The agent's queue and a request host, as far as a request talks to them.
class Surroundings : public IHttpRequestQueueHost, public IHttpRequestHost {
public:
    void cancelRequest(const IHttpRequest* /*request*/) override { calls.push_back("withdrawn"); }
    void sendRequest(const HttpRequest& /*request*/, const IHttpBodyUploadInternalPtr& /*body*/,
                     uint32_t timeoutMs) override {
        calls.push_back("send " + std::to_string(timeoutMs));
    }
    void dropRequest(const QDTaskPtr& task) override {
        // Records only whether a task came with the drop; the task itself is kept in tasks below.
        calls.push_back(task ? "drop with task" : "drop");
        // Null tasks are kept too; runTasks skips them, so a drop without a task leaves nothing
        // heard.
        tasks.push_back(task);
    }
    QDResult readBody(uint8_t* /*buffer*/, uint64_t /*size*/, uint64_t* got) override {
        *got = 0;
        return QDError::eNoError;
    }
    // Stores the task without recording a call, so it never shows in the expected calls.
    void runNotifyTask(const QDTaskPtr& task) override { tasks.push_back(task); }
    void finishRequest(const QDTaskPtr& task) override {
        calls.push_back(task ? "finish with task" : "finish");
        tasks.push_back(task);
    }
    // Runs the tasks handed over, as the notify worker would.
    void runTasks() {
        for (const QDTaskPtr& task : tasks) {
            if (task != nullptr) {
                uint32_t action = QDTask::kGoOn;
                (void)QDTask::execute(task.get(), nullptr, &action);
            }
        }
        // Clearing means each handed-over task runs at most once, even if runTasks is called
        // again.
        tasks.clear();
    }
    std::vector<std::string> calls;
    std::vector<QDTaskPtr> tasks;
};

struct ExchangeRig {
    ExchangeRig() {
        request = std::make_shared<HttpsExchangeRequest>(HttpRequest(), nullptr, kExchangeTimeoutMs, nullptr,
                                                         caller, clock,
                                                         HttpResponseBodyCollector::kDefaultBodyLimit);
        // Setting the queue host lets cancel reach cancelRequest, which records "withdrawn".
        request->setQueueHost(&around);
    }
    const std::shared_ptr<sockets::jscheduler::JFakeSchedulerClock> clock =
        std::make_shared<sockets::jscheduler::JFakeSchedulerClock>();
    const std::shared_ptr<Caller> caller = std::make_shared<Caller>();
    Surroundings around;
    std::shared_ptr<HttpsExchangeRequest> request;
};

TEST(HttpsExchangeRequest, AQueuedRequestTimesOutOnlyWhileNoHostIsConnectedAndAfterItsWholeWait) {
    struct Case {
        const char* what;
        bool hostConnected;
        uint64_t waitedMs;
        bool cancelled;
        bool stays;
        std::vector<std::string> heard;
    };
    // The boundary is exclusive: waiting exactly 5000 ms still stays queued, while 5001 ms leaves
    // with 4002. A request that was cancelled leaves without a task.
    const Case cases[] = {
        {"a connected host keeps it however long", true, 1000000, false, true, {}},
        {"exactly the timeout", false, kExchangeTimeoutMs, false, true, {}},
        {"past the timeout",
         false,
         kExchangeTimeoutMs + 1,
         false,
         false,
         {"failure 4002 Timed out wating for connection to host"}},
        {"past the timeout, cancelled", false, kExchangeTimeoutMs + 1, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExchangeRig rig;
        rig.clock->advance(c.waitedMs);
        if (c.cancelled) {
            EXPECT_EQ(rig.request->cancel().getCode(), 2000u);
        }
        QDTaskPtr task;
        // Returns true while the request stays queued and sets task only when it leaves with a
        // failure to report.
        EXPECT_EQ(rig.request->checkWaitTimeout(c.hostConnected, task), c.stays);
        EXPECT_EQ(task != nullptr, !c.heard.empty());
        if (task != nullptr) {
            EXPECT_EQ(task->getName(), QDString("HttpsExchangeFailure"));
            // Added to the host's tasks so runTasks delivers it as it would a task handed over.
            rig.around.tasks.push_back(task);
            rig.around.runTasks();
        }
        EXPECT_EQ(rig.caller->heard, c.heard);
    }
}

TEST(HttpsExchangeRequest, TouchGivesTheWaitItsWholeTimeoutAgain) {
    ExchangeRig rig;
    rig.clock->advance(kExchangeTimeoutMs);
    // The touch restarts the wait at 5000 ms, so at 10000 ms only 5000 ms have passed since it.
    // That is exactly the timeout, and the request stays.
    rig.request->touch();
    rig.clock->advance(kExchangeTimeoutMs);
    QDTaskPtr task;
    EXPECT_TRUE(rig.request->checkWaitTimeout(false, task));
}

TEST(HttpsExchangeRequest, ACancelledRequestIsWithdrawnAndReleasesItsHostUntold) {
    ExchangeRig rig;
    EXPECT_EQ(rig.request->cancel().getCode(), 2000u);
    rig.request->startOnHost(nullptr, &rig.around);
    EXPECT_EQ(rig.around.calls, (std::vector<std::string>{"withdrawn", "finish"}));

    ExchangeRig running;
    running.request->startOnHost(nullptr, &running.around);
    EXPECT_EQ(running.request->cancel().getCode(), 2000u);
    // A failure after the cancel finishes the request with a null task, so the listener hears
    // nothing.
    running.request->onFailure(QDResult(QDError::eTimeout));
    running.around.runTasks();
    EXPECT_EQ(running.around.calls, (std::vector<std::string>{"send 5000", "withdrawn", "finish"}));
    EXPECT_TRUE(running.caller->heard.empty());
}

TEST(HttpsExchangeRequest, ACancelAfterTheTaskWasMadeStillLetsTheListenerHearOnce) {
    ExchangeRig rig;
    rig.request->startOnHost(nullptr, &rig.around);
    HttpResponse response;
    response.statusCode = 404;
    // With a zero length the body is complete without any read, so onComplete can make the task at
    // once.
    response.headers.push_back({"Content-Length", "0"});
    rig.request->onResponseHeaders(response);
    rig.request->onComplete();
    EXPECT_EQ(rig.request->cancel().getCode(), 2000u);
    rig.around.runTasks();
    EXPECT_EQ(rig.caller->heard, std::vector<std::string>{"success 404"});
}

// An agent that shuts down aborts what it still queues and closes its hosts, which detach what they
// run: the caller hears 2035 once, unless it cancelled; a request that runs and is aborted (the
// path of a cancel) finishes on the wire.
TEST(HttpsExchangeRequest, TheEndOfItsAgentIsHeardOnceUnlessCancelled) {
    struct Case {
        const char* what;
        bool running;
        bool cancelled;
        bool detached;  // else aborted
        std::vector<std::string> calls;
        std::vector<std::string> heard;
    };
    const std::string shutDown = "failure 2035 HTTP server agent shut down";
    // In the running-and-aborted case host_ is set, so abort returns no task and nothing is heard.
    const Case cases[] = {
        {"queued, aborted", false, false, false, {}, {shutDown}},
        {"queued and cancelled, aborted", false, true, false, {"withdrawn"}, {}},
        {"running, aborted", true, false, false, {"send 5000"}, {}},
        {"running, detached", true, false, true, {"send 5000", "drop with task"}, {shutDown}},
        {"running and cancelled, detached", true, true, true, {"send 5000", "withdrawn", "drop"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExchangeRig rig;
        if (c.running) {
            rig.request->startOnHost(nullptr, &rig.around);
        }
        if (c.cancelled) {
            EXPECT_EQ(rig.request->cancel().getCode(), 2000u);
        }
        if (c.detached) {
            rig.request->detachFromHost();
        } else {
            QDTaskPtr task;
            rig.request->abort(task);
            // A null task is pushed as well; runTasks skips it.
            rig.around.tasks.push_back(task);
        }
        rig.around.runTasks();
        EXPECT_EQ(rig.around.calls, c.calls);
        EXPECT_EQ(rig.caller->heard, c.heard);
    }
}

}  // namespace
}  // namespace comm::http
