// The fail-over connect coordinator: connects one of an ordered list of equivalent server
// addresses. The first attempt starts at once; while nothing has connected, one more starts on
// every 1000 ms tick from the fourth on; started attempts run side by side and the first to connect
// wins. With two or more addresses the run first takes a permit of the configuration's two-permit
// connect semaphore and holds it until it ends. Failure of the whole run is never reported before
// 5000 ms have passed, so a server list that fails at once is not hammered by its owner.
//
// Reports to the listener once per run: the winner; 4005 with the attempt's index when an attempt
// failed authentication (getFailure keeps the attempt's own failure, which names the refusal); 4002,
// -1 when every address failed; 2024, -1 on the run's time-out. The advisory listener hears the
// winner and the 4002 and 2024 ends.
//
// Calling order: create, the base's setters, setAddresses, optionally the advisory listener and
// the HTTP request with its body listener, then start; cancel at any time; start again for a new
// run. Owned by a shared pointer (create); points at the request, its body listener and the
// advisory listener without owning them. Scheduler thread of start only; no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/IConnectAdvisoryListener.h"
#include "sockets/jinet/connect/JConnectCoordinatorBase.h"
#include "sockets/jinet/utility/ISemaphoreListener.h"
#include "sockets/jinet/utility/JAsyncSemaphoreLock.h"
#include "sockets/jscheduler/IPeriodListener.h"
#include "sockets/jscheduler/JMinTimeoutHelperT.h"
#include "sockets/jscheduler/JPeriodicTask.h"
#include "sockets/jscheduler/JTimeoutHelperT.h"

namespace sockets::jhttp {
class IHttpBodyListener;
struct JHttpRequestParams;
}  // namespace sockets::jhttp

namespace sockets::jinet {

class JCifoConnectCoordinator : public JConnectCoordinatorBase,
                                public jscheduler::JTimeoutHelperT<JCifoConnectCoordinator>,
                                public jscheduler::JMinTimeoutHelperT<JCifoConnectCoordinator>,
                                public ISemaphoreListener,
                                public jscheduler::IPeriodListener,
                                public std::enable_shared_from_this<JCifoConnectCoordinator> {
public:
    // How long the run waits before it may report that every address failed, and the tick.
    static constexpr uint32_t kMinimumMs = 5000;
    static constexpr uint32_t kTickMs = 1000;
    // The tick from which on every tick starts the next address.
    static constexpr uint32_t kFirstStaggerTick = 4;

    // 2000, or 2004 "Error returned" (out untouched).
    static QDResult create(std::shared_ptr<JCifoConnectCoordinator>& out);
    // Releases the semaphore lock and withdraws the tick.
    ~JCifoConnectCoordinator() override;

    // The servers in the order to try; attempt indices are firstIndex + position.
    void setAddresses(const std::vector<JAddressPtr>& addresses, uint32_t firstIndex);
    // Passed to every attempt; not owned, may be null.
    void setHttpRequest(const jhttp::JHttpRequestParams* request) { httpRequest_ = request; }
    void setHttpBodyListener(jhttp::IHttpBodyListener* listener) { httpBodyListener_ = listener; }
    void setAdvisoryListener(IConnectAdvisoryListener* listener) { advisoryListener_ = listener; }

    void start(jscheduler::IScheduler* scheduler, uint32_t timeoutMs) override;
    // The list entry at index - first index; empty outside the list.
    JAddressPtr getAddress(uint32_t index) const override;
    // Releases the permit (or withdraws its request), cancels every attempt, stops the tick and
    // disarms both time-outs.
    void cancel() override;

    // The permit was granted: the attempts and the tick start.
    void handleSemaphoreAcquired() override;
    void handlePeriod() override;

private:
    JCifoConnectCoordinator() = default;

    void handleConnected(uint32_t index, const jscheduler::JSocketPtr& socket) override;
    void handleConnectFailed(uint32_t index, const QDResult& cause) override;
    void handleConnectTimeout(uint32_t index) override;
    void _onTimeout() override { handleTimeout(); }
    void _onMinTimeout() override { handleMinTimeout(); }
    // The run's time-out: its line, cancel, then 2024 to both listeners.
    void handleTimeout();
    // The minimum has passed: a run whose addresses all failed reports now.
    void handleMinTimeout();

    void startNextAttempt();
    // Every address failed and the minimum has passed: 4002, -1.
    void reportAllFailed();
    // The address's description, for log lines.
    QDString describe(uint32_t index) const;

    jscheduler::IScheduler* runScheduler_ = nullptr;      // of the current run; not owned
    std::unique_ptr<JAsyncSemaphoreLock> semaphoreLock_;  // made on first use
    std::vector<JAddressPtr> addresses_;
    uint32_t firstIndex_ = 0;
    uint32_t next_ = 0;    // position of the next address to start
    uint32_t active_ = 0;  // attempts started and not failed
    uint32_t ticks_ = 0;
    const jhttp::JHttpRequestParams* httpRequest_ = nullptr;  // not owned; may be null
    jhttp::IHttpBodyListener* httpBodyListener_ = nullptr;    // not owned; may be null
    IConnectAdvisoryListener* advisoryListener_ = nullptr;    // not owned; may be null
    bool minimumPassed_ = false;
    bool allFailed_ = false;
    std::vector<JConnectDirectorPtr> attempts_;                // every attempt started, until destruction
    std::shared_ptr<jscheduler::JPeriodicTask> periodicTask_;  // while ticking
};

}  // namespace sockets::jinet
