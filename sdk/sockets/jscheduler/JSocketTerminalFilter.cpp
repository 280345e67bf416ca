#include "sockets/jscheduler/JSocketTerminalFilter.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JSocket.h"

namespace sockets::jscheduler {

namespace {

// A raw transfer of up to length bytes, within the throttle's allowance when there is a throttle.
template <class Transfer>
QDResult throttled(IStreamThrottle* throttle, uint64_t length, uint64_t* moved, Transfer&& transfer) {
    QD_REQUIRE(moved != nullptr);
    *moved = 0;
    uint64_t allowed = length;
    if (throttle != nullptr && throttle->getAllowance(length, &allowed) == 0) {
        return QDError::eTimeout;
    }
    // The raw operations take a size_t count; they clamp it further to what one call can move.
    size_t count = 0;
    // Not const, so that the return moves it rather than copying its text.
    QDResult result = transfer(static_cast<size_t>(std::min<uint64_t>(allowed, SIZE_MAX)), count);
    *moved = count;
    if (throttle != nullptr && count != 0) {
        throttle->consume(count);
    }
    return result;
}

}  // namespace

QDResult JSocketTerminalFilter::monitor(IScheduler* scheduler, uint32_t events, ISocketEvent* listener) {
    QD_CHECK_PARAMETER(scheduler != nullptr);
    const JSocketPtr socket = owner_.weak_from_this().lock();
    QD_CHECK_STATE(socket != nullptr);
    QDResult result = scheduler->monitorSocket(socket, events, listener);
    if (result._isQDResultError()) {
        return QD_ERROR_RETURNED(result);
    }
    return result;
}

QDResult JSocketTerminalFilter::write(const uint8_t* data, uint64_t length, uint64_t* written) {
    return throttled(owner_.getOutputThrottle().get(), length, written, [&](size_t allowed, size_t& count) {
        return owner_._rawWriteImpl(data, allowed, count);
    });
}

QDResult JSocketTerminalFilter::read(uint8_t* buffer, uint64_t length, uint64_t* got) {
    return throttled(owner_.getInputThrottle().get(), length, got, [&](size_t allowed, size_t& count) {
        return owner_._rawReadImpl(buffer, allowed, count);
    });
}

QDResult JSocketTerminalFilter::flush() {
    return QDNetworkStatus::eFlushAll;
}

QDResultCode JSocketTerminalFilter::hasPendingOutput() {
    return QDStatus::eNo;
}

uint32_t JSocketTerminalFilter::getIoTimeout() {
    return owner_.ioTimeout_;
}

void JSocketTerminalFilter::close() {
    owner_.closeDescriptor();
}

void JSocketTerminalFilter::shutdown(int how) {
    owner_.shutdownDescriptor(how);
}

}  // namespace sockets::jscheduler
