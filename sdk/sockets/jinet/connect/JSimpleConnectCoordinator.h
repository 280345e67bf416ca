// The connect coordinator for one address: one connect director, under the run's own time-out.
// Any failure of the attempt is reported as 4002 for index 0; the run's time-out as 2024, -1.
//
// Calling order: create, the base's setters with setTarget and setSocketCreator, then start.
// Owned by a shared pointer (create); scheduler thread of start only; no lock.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/JConnectCoordinatorBase.h"
#include "sockets/jscheduler/JTimeoutHelperT.h"

namespace sockets::jinet {

class JSimpleConnectCoordinator : public JConnectCoordinatorBase,
                                  public jscheduler::JTimeoutHelperT<JSimpleConnectCoordinator>,
                                  public std::enable_shared_from_this<JSimpleConnectCoordinator> {
public:
    // 2000, or 2004 "Error returned" (out untouched).
    static QDResult create(std::shared_ptr<JSimpleConnectCoordinator>& out);

    void setTarget(const JAddressPtr& target) { target_ = target; }

    void start(jscheduler::IScheduler* scheduler, uint32_t timeoutMs) override;
    // The target, whatever the index.
    JAddressPtr getAddress(uint32_t /*index*/) const override { return target_; }
    // Cancels the attempt and disarms the time-out.
    void cancel() override;

private:
    JSimpleConnectCoordinator() = default;

    void handleConnectFailed(uint32_t index, const QDResult& cause) override;
    void handleConnectTimeout(uint32_t index) override;
    void _onTimeout() override { handleTimeout(); }
    // The run's time-out: its line, cancel, then 2024.
    void handleTimeout();

    // The target's description, for log lines.
    QDString describeTarget() const;

    JAddressPtr target_;
    JConnectDirectorPtr director_;  // the current attempt; empty before start
};

}  // namespace sockets::jinet
