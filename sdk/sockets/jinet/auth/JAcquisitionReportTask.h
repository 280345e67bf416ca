// One request waiting in the credentials store for its prompt's answer. It lives on the
// requester's scheduler: a triggered task that reports the answer there once the store signals
// it, and a one-shot time-out that asks the store to drop the request. The store keeps it in its
// queue and guards its answer with the store's mutex; the scheduler holds it until it has run or
// is withdrawn. Must be owned by a shared pointer before it is scheduled.
//
// It holds its listener and the store weakly: a listener that is gone hears nothing, and a
// time-out after the store has gone only takes the request off its scheduler.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/auth/IAcquireCredentialsListener.h"
#include "sockets/jinet/auth/ICredentialsTimeoutListener.h"
#include "sockets/jinet/auth/JCredentials.h"
#include "sockets/jinet/auth/JCredentialsKey.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JTimeoutHelperT.h"
#include "sockets/jscheduler/JTriggeredTaskBase.h"

namespace sockets::jinet {

class JAcquisitionReportTask : public jscheduler::JTimeoutHelperT<JAcquisitionReportTask>,
                               public jscheduler::JTriggeredTaskBase,
                               public std::enable_shared_from_this<JAcquisitionReportTask> {
public:
    // Trigger "JAcquisitionReportTaskTrigger" (manual reset); result code 0 until answered.
    // transient: its prompt's answer is kept for this process only.
    JAcquisitionReportTask(const JCredentialsKey& first, const JCredentialsKey& second,
                           const std::weak_ptr<IAcquireCredentialsListener>& listener,
                           const std::weak_ptr<ICredentialsTimeoutListener>& timeoutListener, bool transient);

    // Arms the time-out and registers the trigger on scheduler. On scheduler's thread.
    void schedule(jscheduler::IScheduler* scheduler, uint32_t timeoutMs);
    // Takes time-out and trigger off the scheduler: nothing will be reported. On its thread.
    void withdraw();
    // Keeps the answer and signals the trigger; the report follows on the scheduler's thread. Any
    // thread, under the store's mutex, once per request.
    void answer(const QDResult& result, const JCredentials& credentials);

    // The request's first key is first and its listener is listener (null: a listener now gone).
    bool isRequestOf(const JCredentialsKey& first, const IAcquireCredentialsListener* listener) const;
    const JCredentialsKey& getFirstKey() const { return first_; }
    const JCredentialsKey& getSecondKey() const { return second_; }
    bool isTransient() const { return transient_; }
    // Empty once the listener is gone.
    std::shared_ptr<IAcquireCredentialsListener> getListener() const { return listener_.lock(); }

    // The triggered run: the time-out is disarmed and the answer reported (2028 cancelled, 2024
    // time-out, 2000 the credentials, any other code a failure).
    void executeTask(jscheduler::IScheduler* scheduler) override;

protected:
    // Asks the store to drop the request, which reports the time-out.
    void _onTimeout() override;

private:
    const JCredentialsKey first_;
    const JCredentialsKey second_;
    const bool transient_;  // the prompt's answer is never remembered
    // The answer: written by answer before the trigger is set, read by the run after it fired.
    JCredentials credentials_;
    QDResult result_;
    const std::weak_ptr<IAcquireCredentialsListener> listener_;
    const std::weak_ptr<ICredentialsTimeoutListener> timeoutListener_;  // the store
};

using JAcquisitionReportTaskPtr = std::shared_ptr<JAcquisitionReportTask>;

}  // namespace sockets::jinet
