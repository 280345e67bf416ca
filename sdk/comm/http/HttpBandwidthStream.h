// The bandwidth stream of one connection: registers the connection's sending and receiving
// directions with the session's grant provider and applies the grants it pushes to the two
// throttles of the connection. A grant may arrive on any thread; its listener keeps only the last
// one and sets its task's event, and the task applies it on the scheduler thread, so grants that
// come faster than the scheduler runs collapse into the last.
// Held by shared pointer by its request host; holds the provider and its two listeners, each of
// which holds its task (the task points back at it weakly). The scheduler is not owned and
// outlives the stream. Everything but onGrant runs on the scheduler thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "comm/bandwidthapi/IGrantListener.h"
#include "comm/bandwidthapi/IGrantProvider.h"
#include "comm/http/IHttpBandwidthStream.h"
#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/IStreamThrottleControl.h"
#include "sockets/jscheduler/JTriggeredTaskBase.h"

namespace comm::http {

class HttpBandwidthStream : public IHttpBandwidthStream {
public:
    class BandwidthGrantListener;

    // Runs each time its listener's grant arrives: re-arms itself and hands the grant to the throttle.
    // Auto-reset, so several grants before a run make one run.
    class GrantNotifyTask : public sockets::jscheduler::JTriggeredTaskBase {
    public:
        GrantNotifyTask(BandwidthGrantListener* listener, std::weak_ptr<BandwidthGrantListener> alive);
        // Nothing once the listener is gone.
        void executeTask(sockets::jscheduler::IScheduler* scheduler) override;

    private:
        BandwidthGrantListener* const listener_;             // not owned; valid while alive_ locks
        const std::weak_ptr<BandwidthGrantListener> alive_;  // the listener's life
    };

    // Hears the grants of one direction and drives that direction's throttle.
    class BandwidthGrantListener : public bandwidthapi::IGrantListener,
                                   public std::enable_shared_from_this<BandwidthGrantListener> {
    public:
        // Bytes a second per unit of grant (one kilobit a second).
        static constexpr uint64_t kBytesPerGrantUnit = 125;
        // The largest rate a throttle is given (the largest signed 32-bit value).
        static constexpr uint32_t kMaxRate = 0x7FFFFFFF;

        // Made only through create, which gives it its task.
        explicit BandwidthGrantListener(sockets::jscheduler::IScheduler* scheduler);
        // A listener with its task; 2004 when memory runs out.
        static QDResult create(sockets::jscheduler::IScheduler* scheduler,
                               std::shared_ptr<BandwidthGrantListener>& listener);

        // The throttle the grants go to; may be empty (grants are then kept but go nowhere).
        void setThrottle(const sockets::jscheduler::IStreamThrottleControlPtr& throttle) {
            throttle_ = throttle;
        }
        // The task waits on the scheduler for the next grant.
        void arm();
        // The task leaves the scheduler; nothing when it is not armed.
        void disarm();
        // The last grant as a throttle rate.
        uint32_t getGrantedRate() const { return grantedRate_.load(); }

        // Any thread. Keeps amount in bytes a second (amount x 125, at most kMaxRate) and sets the
        // task's event; 2000.
        QDResult onGrant(uint64_t unused, uint32_t amount) override;

    private:
        friend class GrantNotifyTask;
        // On the scheduler, from the task: re-arm, then give the throttle the last grant.
        void applyGrant();

        sockets::jscheduler::IScheduler* const scheduler_;         // not owned; outlives the listener
        sockets::jscheduler::IStreamThrottleControlPtr throttle_;  // empty until set
        std::shared_ptr<GrantNotifyTask> notifyTask_;              // set by create; "GrantNotifyTask"
        std::atomic<uint32_t> grantedRate_{0};                     // bytes a second; written on any thread
        bool armed_ = false;                                       // the task waits on the scheduler
    };

    // Not started, nothing registered; initialize before use.
    HttpBandwidthStream(sockets::jscheduler::IScheduler* scheduler,
                        bandwidthapi::IGrantProviderPtr grantProvider);
    // Releases what is still registered.
    ~HttpBandwidthStream() override;
    HttpBandwidthStream(const HttpBandwidthStream&) = delete;
    HttpBandwidthStream& operator=(const HttpBandwidthStream&) = delete;

    // Keeps the provider's three values and makes the send and then the receive listener; 2004
    // "Error returned" when one cannot be made.
    QDResult initialize(uint32_t commonParam, uint32_t receiveParam, uint32_t sendParam);

    void setSendThrottle(const sockets::jscheduler::IStreamThrottleControlPtr& throttle) override;
    void setReceiveThrottle(const sockets::jscheduler::IStreamThrottleControlPtr& throttle) override;
    // Arms both listeners, then registers the sending and the receiving direction; the provider's
    // refusal is passed up and leaves the stream not started (a sending registration made stays until
    // stop). 2000 once both are registered.
    QDResult start() override;
    // Releases the registrations made (the provider's answers ignored) and disarms both listeners;
    // a stream never started releases nothing.
    void stop() override;
    bool isStarted() override { return started_; }

private:
    // Registers one direction with listener; its identifier goes to grantId.
    QDResult registerDirection(uint32_t direction, uint32_t directionParam,
                               const std::shared_ptr<BandwidthGrantListener>& listener, uint32_t& grantId);

    sockets::jscheduler::IScheduler* const scheduler_;         // not owned; outlives the stream
    const bandwidthapi::IGrantProviderPtr grantProvider_;      // never empty
    uint32_t commonParam_ = 0;                                 // the provider's, passed on unchanged
    uint32_t receiveParam_ = 0;                                // the provider's, of the receiving direction
    uint32_t sendParam_ = 0;                                   // the provider's, of the sending direction
    uint32_t sendGrantId_ = 0;                                 // the provider's; 0 while not registered
    uint32_t receiveGrantId_ = 0;                              // the provider's; 0 while not registered
    std::shared_ptr<BandwidthGrantListener> sendListener_;     // made by initialize
    std::shared_ptr<BandwidthGrantListener> receiveListener_;  // made by initialize
    bool started_ = false;                                     // both directions registered
};

}  // namespace comm::http
