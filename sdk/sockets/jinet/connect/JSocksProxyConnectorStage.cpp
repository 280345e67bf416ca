/*
 * Carries a SOCKS 4 handshake over a socket already connected to the proxy. startStage starts a
 * fresh address source for the target. Its IPv4 answer makes handleIpv4Address write the request
 * from buildRequest and watch the socket for reading. Each read event then adds to reply_ until
 * all 8 bytes are in, and checkReply completes or fails the stage. An IPv6 answer or a failed
 * look-up fails the stage at once.
 */
#include "sockets/jinet/connect/JSocksProxyConnectorStage.h"

#include <cstring>
#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/platform/QDPlatform.h"
#include "sockets/jinet/connect/JStageFailure.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JWeakSelf.h"

namespace sockets::jinet {

namespace {

constexpr uint8_t kVersion = 0x04;
constexpr uint8_t kConnect = 0x01;

// The login name of the user the process runs as; empty when the system has no entry for the user,
// which a proxy without identd checks accepts as well.
QDString userId() {
    // Any failure to get the name gives an empty user id, so the request still goes out with just
    // its ending zero byte.
    QDString name;
    if (QDPlatform::getUserName(name, false)._isQDResultError()) {
        name = QDString("");
    }
    return name;
}

}  // namespace

JSocksProxyConnectorStage::JSocksProxyConnectorStage(bool preferHostName, bool noFallback)
    : JConnectStageBase(kPathBit), preferHostName_(preferHostName), noFallback_(noFallback) {}

std::vector<uint8_t> JSocksProxyConnectorStage::buildRequest(jscheduler::IPV4 address, uint16_t port,
                                                             const QDString& userId) {
    const auto* addressBytes = reinterpret_cast<const uint8_t*>(&address);
    const uint8_t fixed[] = {kVersion,
                             kConnect,
                             static_cast<uint8_t>(port >> 8),
                             static_cast<uint8_t>(port & 0xFF),
                             addressBytes[0],
                             addressBytes[1],
                             addressBytes[2],
                             addressBytes[3]};
    const size_t nameLength = userId.getLength();
    // Sized once and filled in place: the last byte, left zero, ends the user id.
    std::vector<uint8_t> request(sizeof fixed + nameLength + 1);
    std::memcpy(request.data(), fixed, sizeof fixed);
    std::memcpy(request.data() + sizeof fixed, userId.c_str(), nameLength);
    return request;
}

void JSocksProxyConnectorStage::cancel() {
    JConnectStageBase::cancel();
    // The source is cancelled but kept; the next startStage replaces it.
    if (addressSource_ != nullptr) {
        addressSource_->cancel();
    }
    stopWatching();
}

void JSocksProxyConnectorStage::startStage() {
    QD_REQUIRE(getTarget() != nullptr);
    // A look-up of an earlier run of the plan must not answer this one.
    if (addressSource_ != nullptr) {
        addressSource_->cancel();
    }
    addressSource_.reset(new (std::nothrow)
                             JUnifiedAddressSource(getTarget(), preferHostName_, false, noFallback_));
    if (addressSource_ == nullptr) {
        notifyFailed(QDResult(QDError::eNoMemory, "Allocation failure", QD_LOCATION));
        return;
    }
    // The source is given a weak reference to this stage as its address target, so it does not
    // keep the stage alive.
    addressSource_->resolve(getScheduler(),
                            jscheduler::weakSelfAs(*this, static_cast<jscheduler::IAddressTarget*>(this)));
}

void JSocksProxyConnectorStage::handleIpv4Address(jscheduler::IPV4 address) {
    // The request is built anew for each answer, and the user id is read again each time.
    const std::vector<uint8_t> request = buildRequest(address, getPort(), userId());
    uint64_t written = 0;
    QDResult sent = getSocket()->write(request.data(), request.size(), &written);
    if (sent.getCode() != QDError::eNoError) {
        fail(std::move(sent), "Failed to send out the SOCKS HELLO message");
        return;
    }
    // A short write fails directly with eIOError rather than through fail, so it does not take the
    // stage's connect error code.
    if (written < request.size()) {
        notifyFailed(
            QDResult(QDError::eIOError, "Failed to send out the complete SOCKS HELLO message", QD_LOCATION));
        return;
    }
    // Reset before the watch starts so that bytes counted in an earlier run of the plan cannot
    // become part of this reply.
    replyLength_ = 0;
    QDResult watched = watchSocket(eRead, this);
    if (watched._isQDResultError()) {
        fail(std::move(watched), "Failed to start socket monitoring");
    }
}

void JSocksProxyConnectorStage::handleIpv6Address(const jscheduler::IPV6& /*address*/) {
    notifyFailed(
        QDResult(QDNetworkError::eConnectError, "IPv6 not supported for SOCKS proxies", QD_LOCATION));
}

void JSocksProxyConnectorStage::handleAddressFailure(const QDResult& cause) {
    fail(cause, "Address resolution failed");
}

void JSocksProxyConnectorStage::handleSocketEvent(const jscheduler::JSocketPtr& /*socket*/,
                                                  uint32_t /*events*/) {
    uint64_t got = 0;
    // Reads only into the space still free, so the reply never holds more than 8 bytes. For
    // example, 3 bytes on one event and 5 on the next complete it.
    QDResult read = getSocket()->read(reply_.data() + replyLength_, kReplySize - replyLength_, &got);
    // A readiness event with nothing to read after all: the reply comes with a later one.
    if (read.getCode() == QDError::eTimeout) {
        return;
    }
    if (read.getCode() != QDError::eNoError) {
        // The read's own code is kept and only the line is added, unlike the failures that go
        // through fail.
        static_cast<void>(read.appendText("Failed to read the SOCKS response"));
        notifyFailed(std::move(read));
        return;
    }
    replyLength_ += static_cast<size_t>(got);
    if (replyLength_ == kReplySize) {
        checkReply();
    }
}

void JSocksProxyConnectorStage::checkReply() {
    // Only the first two bytes are judged; the port and address bytes after them are not looked
    // at.
    const uint8_t version = reply_[0];
    const uint8_t code = reply_[1];
    // Version 0 is accepted as well as 4, since SOCKS 4 proxies reply with 0. The range check on
    // the code leaves only 93 for the default branch below.
    if ((version != 0 && version != kVersion) || code < eGranted || code > eIdentdMismatch) {
        notifyFailed(
            QDResult(QDNetworkError::eConnectError, "Malformed reply from SOCKS server", QD_LOCATION));
        return;
    }
    switch (code) {
        case eGranted:
            notifyCompleted();
            return;
        case eRejected:
            notifyFailed(
                QDResult(QDNetworkError::eConnectError, "SOCKS request rejected or failed", QD_LOCATION));
            return;
        case eNoIdentd:
            notifyFailed(QDResult(QDNetworkError::eConnectError, "SOCKS server cannot connect to identd",
                                  QD_LOCATION));
            return;
        default:
            notifyFailed(
                QDResult(QDNetworkError::eConnectError, "User name does not match identd name", QD_LOCATION));
            return;
    }
}

void JSocksProxyConnectorStage::fail(QDResult cause, const char* line) {
    notifyFailed(withStageLine(std::move(cause), QDNetworkError::eConnectError, line));
}

}  // namespace sockets::jinet
