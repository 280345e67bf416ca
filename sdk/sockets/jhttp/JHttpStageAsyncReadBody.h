// The body stage of the asynchronous flavour: keeps no body bytes. It hands the head to its body
// listener with itself as the body reader, tells the listener through a posted task whenever the
// connection has data, and lets the listener pull the bytes straight into its own buffer. The
// stage's end is likewise posted, so the listener always has the last bytes before the coordinator
// hears the outcome, and nothing is ever called from inside readBody. At most one data notification
// and one end report are pending; both are withdrawn when the stage ends or is cancelled, and hold
// the stage weakly, so none runs after the stage is gone. Points at its body listener, which must
// outlive it. Owned by a shared pointer; scheduler thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/IHttpBodyListener.h"
#include "sockets/jhttp/IHttpBodyReader.h"
#include "sockets/jhttp/JHttpStageReadBodyBase.h"

namespace sockets::jhttp {

class JHttpStageAsyncReadBody : public JHttpStageReadBodyBase, public IHttpBodyReader {
public:
    class JNotifyDataAvailableTask;
    class JStageReportTask;

    JHttpStageAsyncReadBody();
    ~JHttpStageAsyncReadBody() override;

    // Raw, not owned; may be null (the body is then never read).
    void setBodyListener(IHttpBodyListener* listener) { bodyListener_ = listener; }

    // Withdraws the pending tasks, then silences the stage.
    void cancel() override;
    // Each withdraws the pending tasks and ends the body before ending the stage: readBody then
    // answers 2014.
    void notifyCompleted() override;
    void notifyFailed(QDResult result) override;
    void notifyCancelled() override;

    // Derives the framing, then hands the head and this reader to the body listener, when a status
    // line was read.
    void handleResponse(const JHttpResponse& response) override;

    // Reads at most size bytes, never beyond the end of a Content-Length body, so bytes of a next
    // response on the same connection stay where they are. The body's end (2000 with its last bytes)
    // and a failure of the connection are reported to the host by a posted task. Before the
    // connection is handed over: 2024. After cancel: 2028. Once the end is reported or the stage has
    // ended otherwise: 2014.
    QDResult readBody(uint8_t* buffer, uint64_t size, uint64_t* got) override;

protected:
    // Stops watching and posts a data notification, unless one is pending.
    void handleReadable() override;

private:
    // Posts the task that ends the stage with result, once per body; a second report is logged.
    void reportCompletion(const QDResult& result);
    // The stage ends (not by cancel): the pending tasks are withdrawn and the body counts as ended.
    void endBody();
    // Withdraws the pending notification and end report from the scheduler.
    void removeTasks();
    // The tasks' work.
    void runDataNotification();
    void runReport(const QDResult& result);

    // The body is over: its end is reported, it needs none, or the stage ended.
    bool completionReported_ = false;
    IHttpBodyListener* bodyListener_ = nullptr;  // not owned; may be null
    // Kept from one posting to the next; empty before the first.
    std::shared_ptr<JStageReportTask> reportTask_;
    std::shared_ptr<JNotifyDataAvailableTask> notifyTask_;
    bool reportPosted_ = false;  // reportTask_ is queued
    bool notifyPosted_ = false;  // notifyTask_ is queued
};

using JHttpStageAsyncReadBodyPtr = std::shared_ptr<JHttpStageAsyncReadBody>;

}  // namespace sockets::jhttp
