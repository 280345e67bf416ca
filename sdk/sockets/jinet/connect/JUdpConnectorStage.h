// The UDP probe stage: for the UDP protocol a connection spec is usable only when datagrams really
// reach the server and come back. On the plan's datagram socket it sends a 16-byte ping, sends it
// again with doubling pauses (3 s, 6 s, 12 s, ... on a 1000 ms tick) while no answer arrives, and
// completes when the server's 16-byte pong comes back. The plan's overall time-out ends a server
// that never answers.
//
// Owned by a shared pointer (its tick and the scheduler hold it weakly). Scheduler thread of the
// plan only; no lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/JConnectorStageBase.h"
#include "sockets/jscheduler/IPeriodListener.h"
#include "sockets/jscheduler/ISocketEvent.h"
#include "sockets/jscheduler/JPeriodicTask.h"

namespace sockets::jinet {

class JUdpConnectorStage : public JConnectorStageBase,
                           public jscheduler::ISocketEvent,
                           public jscheduler::IPeriodListener {
public:
    static constexpr uint32_t kPathBit = 0x20;
    static constexpr size_t kDatagramSize = 16;
    // The tick while the stage waits, in milliseconds.
    static constexpr uint32_t kTickMs = 1000;
    // Ticks before the first resend; doubled at each resend.
    static constexpr uint16_t kFirstResendTicks = 3;

    // The ping sent and the pong expected: "PING" or "PONG", 0x01 0x01, and the probe protocol's
    // 10-byte identifier, which client and server share.
    static const std::array<uint8_t, kDatagramSize>& ping();
    static const std::array<uint8_t, kDatagramSize>& pong();

    // A new stage in out: 2000; 2004 "Error returned" when it cannot be allocated.
    static QDResult create(std::shared_ptr<JUdpConnectorStage>& out);

    JUdpConnectorStage();
    // Ends the tick; the base ends the watch.
    ~JUdpConnectorStage() override;

    // The base cancel, then the watch and the tick end.
    void cancel() override;

    // Readable: reads one datagram. Nothing to read after all (2024) waits for the next event. The
    // stage completes on the pong; otherwise it fails with 4002: the read's failure and "Failed to
    // read UDP pong reply", "Incomplete UDP pong message" for fewer than 16 bytes, "Received
    // invalid UDP pong reply" for 16 other bytes. A longer datagram is cut to 16 bytes.
    void handleSocketEvent(const jscheduler::JSocketPtr& socket, uint32_t events) override;
    // One tick: resends the ping when its pause is over.
    void handlePeriod() override;

protected:
    // Starts the tick, watches the socket (a refusal fails the stage with the monitor's text and
    // 4002) and sends the first ping.
    void startStage() override;

private:
    // Sends the ping; fails the stage with the write's failure, 4002 and "Failed to send UDP ping".
    void sendPing();
    void startPeriodic();
    void stopPeriodic();
    // Ends the watch and the tick, then fails the stage.
    void fail(QDResult result);

    std::shared_ptr<jscheduler::JPeriodicTask> periodicTask_;  // while the stage waits; else empty
    uint16_t resendLimit_ = kFirstResendTicks;                 // ticks from one send to the next
    uint16_t tickCount_ = 0;                                   // ticks since the last send
};

}  // namespace sockets::jinet
