/*
 * Passes every call to the filter below and shows the socket's I/O monitor the bytes of each read
 * and write that did not fail. flush and hasPendingOutput pass through without a report.
 */
#include "sockets/jscheduler/JSocketIoMonitorFilter.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jscheduler {

JSocketIoMonitorFilter::JSocketIoMonitorFilter(std::shared_ptr<ISocketIoMonitor> monitor)
    : monitor_(std::move(monitor)) {
    QD_REQUIRE(monitor_ != nullptr);
}

QDResult JSocketIoMonitorFilter::write(const uint8_t* data, uint64_t length, uint64_t* written) {
    QDResult result = getNext()->write(data, length, written);
    // Codes up to eNoError count as success. The report covers only *written bytes, which may be
    // fewer than length.
    if (result.getCode() <= QDError::eNoError) {
        monitor_->handleDataWritten(data, *written);
    }
    return result;
}

QDResult JSocketIoMonitorFilter::read(uint8_t* buffer, uint64_t length, uint64_t* got) {
    QDResult result = getNext()->read(buffer, length, got);
    // Only the got bytes actually delivered are reported, so a read of zero bytes reports zero.
    if (result.getCode() <= QDError::eNoError) {
        monitor_->handleDataRead(buffer, *got);
    }
    return result;
}

QDResult JSocketIoMonitorFilter::flush() {
    return getNext()->flush();
}

QDResultCode JSocketIoMonitorFilter::hasPendingOutput() {
    return getNext()->hasPendingOutput();
}

}  // namespace sockets::jscheduler
