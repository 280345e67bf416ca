#include "sockets/jinet/connect/JSocketFilterSSL.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"

namespace sockets::jinet {

JSocketFilterSSL::SslPacketProcessor::SslPacketProcessor(std::shared_ptr<linksec::IConnection> connection)
    : connection_(std::move(connection)) {
    QD_REQUIRE(connection_ != nullptr);
}

QDResultCode JSocketFilterSSL::SslPacketProcessor::protect(const uint8_t* data, uint64_t length,
                                                           QDMemWriter& out) {
    const QDMemBlock plain(data, static_cast<size_t>(length));
    // The copy fails quietly into an empty block; the data must not vanish as if it were sent.
    if (plain.getSize() != length) {
        return QDError::eNoMemory;
    }
    QDMemReader reader(plain);
    QDResultCode code = connection_->protect(reader, out);
    // A failure leaves bytes behind anyway; only a success that did so is the connection's fault.
    if (!QDResult(code)._isQDResultError() && reader.getRemaining() > 0) {
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr, "LinkSec protect failed to consume all data");
        code = QDError::eUnexpected;
    }
    return code;
}

QDResultCode JSocketFilterSSL::SslPacketProcessor::process(const QDMemBlock& received, QDMemWriter& out) {
    QDMemReader reader(received);
    QDResultCode code = connection_->process(reader, out);
    // A failure leaves bytes behind anyway; only a success that did so is the connection's fault.
    if (!QDResult(code)._isQDResultError() && reader.getRemaining() > 0) {
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr, "LinkSec process failed to consume all data");
        code = QDError::eUnexpected;
    }
    return code;
}

QDResult JSocketFilterSSL::create(const std::shared_ptr<linksec::IConnection>& connection,
                                  QDMemReader& initial, jscheduler::JSocketFilterPtr& out) {
    try {
        out = std::make_shared<JSocketFilterSSL>(connection, initial);
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

JSocketFilterSSL::JSocketFilterSSL(const std::shared_ptr<linksec::IConnection>& connection,
                                   QDMemReader& initial)
    : JSocketPacketFilter(std::make_shared<SslPacketProcessor>(connection), initial) {}

}  // namespace sockets::jinet
