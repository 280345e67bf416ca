/*
 * Runs the UDP probe on the plan's socket. startStage resets the resend counters, starts a 1000 ms
 * periodic tick, watches the socket for reads and sends the first ping. Each tick counts up in
 * handlePeriod and resends once the count reaches resendLimit_, which doubles on every resend. A
 * read event takes one datagram and completes the stage on an exact pong or fails it. Both
 * outcomes end the tick before notifying, and cancel and the destructor end it too.
 */
#include "sockets/jinet/connect/JUdpConnectorStage.h"

#include <algorithm>
#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/connect/JStageFailure.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JWeakSelf.h"

namespace sockets::jinet {

namespace {

using Datagram = std::array<uint8_t, JUdpConnectorStage::kDatagramSize>;

// The probe protocol's identifier, shared by client and server.
constexpr uint8_t kProbeId[10] = {0x6A, 0x55, 0x44, 0x50, 0x70, 0x72, 0x6F, 0x62, 0x65, 0x31};

// The layout of both datagrams is 4 bytes of word (its terminating null is not copied), two 0x01
// bytes, then the 10 identifier bytes. That makes 4 + 2 + 10 = 16 bytes, exactly kDatagramSize.
Datagram makeDatagram(const char (&word)[5]) {
    Datagram datagram{};
    uint8_t* at = std::copy(word, word + 4, datagram.data());
    *at++ = 0x01;
    *at++ = 0x01;
    std::copy(std::begin(kProbeId), std::end(kProbeId), at);
    return datagram;
}

}  // namespace

const Datagram& JUdpConnectorStage::ping() {
    // Built once, on first use, and shared by every stage; C++ makes this function-local static
    // initialisation thread-safe.
    static const Datagram datagram = makeDatagram("PING");
    return datagram;
}

const Datagram& JUdpConnectorStage::pong() {
    static const Datagram datagram = makeDatagram("PONG");
    return datagram;
}

QDResult JUdpConnectorStage::create(std::shared_ptr<JUdpConnectorStage>& out) {
    // nothrow new yields null instead of throwing, and that null becomes eNoMemory.
    out.reset(new (std::nothrow) JUdpConnectorStage());
    if (out == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

JUdpConnectorStage::JUdpConnectorStage() : JConnectorStageBase(kPathBit) {}

JUdpConnectorStage::~JUdpConnectorStage() {
    stopPeriodic();
}

void JUdpConnectorStage::cancel() {
    JConnectorStageBase::cancel();
    stopWatching();
    stopPeriodic();
}

void JUdpConnectorStage::startStage() {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Using binary UDP ping");
    // Reset on every start, so a started stage always waits 3 ticks before its first resend.
    resendLimit_ = kFirstResendTicks;
    tickCount_ = 0;
    // The tick starts before the watch, so a refused watch goes through fail, which ends the tick
    // again.
    startPeriodic();
    QDResult watched = watchSocket(eRead, this);
    if (watched._isQDResultError()) {
        watched.setCode(QDNetworkError::eConnectError);
        fail(std::move(watched));
        return;
    }
    sendPing();
}

void JUdpConnectorStage::handleSocketEvent(const jscheduler::JSocketPtr& /*socket*/, uint32_t events) {
    if ((events & eRead) == 0) {
        return;
    }
    // The buffer is exactly one datagram long, so the read cuts a longer datagram to 16 bytes, and
    // a pong with extra bytes after it still passes.
    Datagram reply{};
    uint64_t got = 0;
    QDResult read = getSocket()->read(reply.data(), reply.size(), &got);
    // A readiness event with nothing to read after all (a datagram dropped on arrival): wait on.
    if (read.getCode() == QDError::eTimeout) {
        return;
    }
    if (read.getCode() != QDError::eNoError) {
        fail(withStageLine(std::move(read), QDNetworkError::eConnectError, "Failed to read UDP pong reply"));
        return;
    }
    if (got < reply.size()) {
        fail(QDResult(QDNetworkError::eConnectError, "Incomplete UDP pong message", QD_LOCATION));
        return;
    }
    if (reply != pong()) {
        fail(QDResult(QDNetworkError::eConnectError, "Received invalid UDP pong reply", QD_LOCATION));
        return;
    }
    // Ends the tick before notifying, so no resend can follow completion.
    stopPeriodic();
    notifyCompleted();
}

void JUdpConnectorStage::handlePeriod() {
    ++tickCount_;
    // Starting at 3, pings go out at 0 and 3 s (limit becomes 6), then 9 s (limit 12), 21 s (limit
    // 24) and 45 s.
    if (tickCount_ >= resendLimit_) {
        resendLimit_ = static_cast<uint16_t>(resendLimit_ * 2);
        tickCount_ = 0;
        sendPing();
    }
}

void JUdpConnectorStage::sendPing() {
    uint64_t written = 0;
    // Any write failure fails the stage; on success the ping is simply out and the tick waits for
    // the next pause.
    QDResult sent = getSocket()->write(ping().data(), ping().size(), &written);
    if (sent.getCode() != QDError::eNoError) {
        fail(withStageLine(std::move(sent), QDNetworkError::eConnectError, "Failed to send UDP ping"));
    }
}

void JUdpConnectorStage::startPeriodic() {
    // Drops any earlier task first, so a stage runs at most one tick.
    stopPeriodic();
    periodicTask_ = std::make_shared<jscheduler::JPeriodicTask>();
    // The listener is a weak reference to this stage, so the task does not keep the stage alive.
    periodicTask_->setListener(
        jscheduler::weakSelfAs(*this, static_cast<jscheduler::IPeriodListener*>(this)));
    getScheduler()->schedulePeriodicTask(periodicTask_, kTickMs);
}

void JUdpConnectorStage::stopPeriodic() {
    if (periodicTask_ == nullptr) {
        return;
    }
    // Clears the listener so the task can no longer reach the stage even while the scheduler still
    // holds it.
    periodicTask_->setListener({});
    // The scheduler may already be gone, for example while the stage is destroyed; then only the
    // local reference is dropped.
    if (getScheduler() != nullptr) {
        getScheduler()->removeTask(periodicTask_);
    }
    periodicTask_.reset();
}

void JUdpConnectorStage::fail(QDResult result) {
    // Ends the tick first, so a failed stage sends no more pings.
    stopPeriodic();
    notifyFailed(std::move(result));
}

}  // namespace sockets::jinet
