/*
 * Runs connect requests one at a time on a dedicated thread. connect queues an unchangeable
 * ConnectRequest under queueLock_ and sets requestEvent_; run takes the requests first in, first
 * out and executes each. Execution connects through the request's provider and writes the fixed
 * request line. It then waits for the answer in short slices so that a stop can end it, parses the
 * one answer line, drains what followed, and reports one outcome to the request's callback. The
 * atomic stopping_ is the only connector state a running request reads, and requestStop sets it
 * before it wakes the thread.
 */
#include "comm/io/ffo/CFFOConnector.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <utility>

#include "comm/io/ffo/FFOHandshakeReply.h"
#include "comm/io/ffo/IFFOConnectCallback.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/threads/QDSync.h"

namespace comm::io::ffo {

namespace {

using sockets::jscheduler::JSocket;
using sockets::jscheduler::JSocketPtr;

// The client's half of the handshake: the request line and an empty line, 38 bytes.
constexpr char kRequest[] = "JEDI request=ffo&jedi=100 HTTP/1.0\r\n\r\n";
// sizeof counts the string's terminating zero, so one is subtracted and that zero is never
// written.
constexpr size_t kRequestLength = sizeof(kRequest) - 1;
// The answer line's buffer: at most 1023 characters and the terminating zero.
constexpr size_t kLineBufferSize = 1024;
// The slice of the answer wait after which a stop request is looked at.
constexpr uint32_t kStopCheckMs = 50;
// The execute operation's text in its error line, fixed whatever the compiler.
constexpr char kExecuteSignature[] = "void comm::io::ffo::CFFOConnector::ConnectRequest::execute() const";

}  // namespace

CFFOConnector::ConnectRequest::ConnectRequest(const QDString& key, const QDString& address,
                                              JediProviderAdapterPtr provider,
                                              std::shared_ptr<IFFOConnectCallback> callback,
                                              const Limits& limits, const std::atomic<bool>* stopping)
    : key(key),
      address(address),
      _provider(std::move(provider)),
      callback(std::move(callback)),
      limits_(limits),
      stopping_(stopping) {}

// Each path ends in one callback call. Success calls onConnected with the open socket. Failure
// calls onConnectFailed with the socket closed and the server's wait as far as the answer gave it,
// or 0 when it gave none.
void CFFOConnector::ConnectRequest::execute() const {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "Connecting to FFO server address: %s [%s]",
                  address.c_str(), key.c_str());
    JSocketPtr socket;
    int32_t cookie = 0;
    int32_t wait = 0;
    QDResult outcome = handshake(socket, cookie, wait);
    // On success the open socket goes to the callback; the only reference here is the local one.
    if (outcome.getCode() == QDError::eNoError) {
        (void)callback->onConnected(*this, address, cookie, socket);
        return;
    }
    // A step that fails after the provider connected leaves an open socket, which is closed so
    // that the failed channel keeps no connection.
    if (socket != nullptr) {
        socket->close();
        socket.reset();
    }
    // The connector's line is appended, so the text reads cause first, then the address and its
    // key label.
    outcome.appendText("Failed to connect to FFO server address: %s [%s]", address.c_str(), key.c_str());
    (void)callback->onConnectFailed(*this, address, outcome, wait);
}

QDResult CFFOConnector::ConnectRequest::handshake(JSocketPtr& socket, int32_t& cookie, int32_t& wait) const {
    if (_provider == nullptr) {
        QDLogger::log(QDLogLevel::eError, nullptr, nullptr,
                      "%s - Member variable _provider contains NULL pointer.", kExecuteSignature);
        return QDError::ePreconditionFailed;
    }
    // The provider's connect is given connectWaitMs and stopping_, so a stop can end it before the
    // wait is up.
    QD_RETURN_IF_ERROR(JediProviderAdapter::connect(_provider, limits_.connectWaitMs, socket, stopping_));
    // From here on a read or write that cannot go on at once answers instead of blocking.
    socket->setOption(JSocket::eIoTimeout, static_cast<int>(JSocket::kNoWait));
    uint64_t written = 0;
    QD_RETURN_IF_ERROR(socket->write(reinterpret_cast<const uint8_t*>(kRequest), kRequestLength, &written));
    if (written != kRequestLength) {
        // The server would wait for the rest of a request that never comes.
        return QDResult(QDError::eIOError, "JEDI request only partly written", QD_LOCATION);
    }
    // Waiting first keeps the nonblocking readLine from finding nothing yet. A silent server, a
    // stop or a failed wait ends the handshake here.
    QD_RETURN_IF_ERROR(waitForAnswer(*socket));

    std::array<char, kLineBufferSize> line{};
    uint64_t consumed = 0;
    uint64_t length = 0;
    // length reports the line's full length, which for an overlong line exceeds the buffer; the
    // clamp below keeps parse inside it.
    const QDResult read =
        socket->readLine(reinterpret_cast<uint8_t*>(line.data()), line.size(), &consumed, nullptr, &length);
    // A longer line counts by its first 1023 characters, which the reader has placed in the buffer.
    if (read.getCode() != QDError::eNoError && read.getCode() != QDError::eTooLong) {
        return QD_ERROR_RETURNED(read);
    }
    const FFOHandshakeReply reply =
        FFOHandshakeReply::parse(line.data(), std::min<uint64_t>(length, line.size()));
    // cookie and wait are copied before the result is checked, so a busy or rejected answer still
    // passes its wait to onConnectFailed.
    cookie = reply.cookie;
    wait = reply.wait;
    QD_RETURN_IF_ERROR(reply.result);
    QD_RETURN_IF_ERROR(drain(*socket));
    return QDError::eNoError;
}

// Example: replyWaitMs 120 waits 50, 50, then 20 ms. Only the last slice's timeout is returned,
// and stopping_ is checked after each earlier slice. With replyWaitMs 0, one zero-length wait runs
// and its result is returned.
QDResult CFFOConnector::ConnectRequest::waitForAnswer(JSocket& socket) const {
    uint32_t left = limits_.replyWaitMs;
    for (;;) {
        const uint32_t slice = std::min(left, kStopCheckMs);
        const QDResult waited = socket.waitReadable(slice);
        // Any result other than a timeout ends the wait at once, whether readable or an error;
        // left == slice marks the final slice.
        if (waited.getCode() != QDError::eTimeout || left == slice) {
            return waited._isQDResultError() ? QD_ERROR_RETURNED(waited) : waited;
        }
        left -= slice;
        if (stopping_->load()) {
            return QDResult(QDError::eUserCanceled, "FFO connector stopping", QD_LOCATION);
        }
    }
}

// Each read returns only what is already buffered, because the socket is nonblocking. The loop
// ends on the first empty read or timeout and never waits for more.
QDResult CFFOConnector::ConnectRequest::drain(JSocket& socket) const {
    std::array<uint8_t, kLineBufferSize> buffer{};
    uint64_t drained = 0;
    for (;;) {
        uint64_t got = 0;
        const QDResult read = socket.read(buffer.data(), buffer.size(), &got);
        if ((read.getCode() == QDError::eNoError && got == 0) || read.getCode() == QDError::eTimeout) {
            return QDError::eNoError;
        }
        if (read.getCode() == QDError::eEnd) {
            return QDResult(QDError::eIOError, "Server closed the socket after JEDI handshake", QD_LOCATION);
        }
        QD_RETURN_IF_ERROR(read);
        // Example: with the default limit of 65536, a total of exactly 65536 bytes passes, and one
        // byte more fails.
        drained += got;
        // A peer that keeps sending would otherwise hold the only connector thread for ever.
        if (drained > limits_.drainLimitBytes) {
            return QDResult(QDError::eIOError, "FFO server kept sending after JEDI handshake", QD_LOCATION);
        }
    }
}

CFFOConnector::CFFOConnector() : CFFOConnector(Limits()) {}

// The start result is dropped, so connect still queues when the thread is not running.
CFFOConnector::CFFOConnector(const Limits& limits) : QDThread("FFOConnectThread", 3), limits_(limits) {
    (void)QDThread::start();
}

CFFOConnector::~CFFOConnector() {
    // stop joins the thread, so a request being executed, with its callback, finishes before the
    // members go.
    stop();
}

QDResult CFFOConnector::connect(const QDString& key, const QDString& address,
                                const JediProviderAdapterPtr& provider,
                                const std::shared_ptr<IFFOConnectCallback>& callback) {
    if (provider == nullptr) {
        return QD_ERROR_OCCURRED(QDError::ePreconditionFailed);
    }
    ConnectRequestPtr request;
    try {
        // The request keeps a pointer to stopping_, which stays valid because the destructor joins
        // the thread first.
        request = std::make_shared<ConnectRequest>(key, address, provider, callback, limits_, &stopping_);
    } catch (const std::bad_alloc&) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    {
        QDMutexLock guard(queueLock_);
        queue_.push_back(std::move(request));
    }
    // One set can stand for several pushes, because run empties the whole queue before it waits
    // again.
    QD_RETURN_IF_ERROR(requestEvent_.set());
    return QDError::eNoError;
}

// The comparison is by shared_ptr identity. stable_partition moves the matching requests to the
// tail in one pass, and one erase cuts them off.
void CFFOConnector::cancel(const std::shared_ptr<IFFOConnectCallback>& callback) {
    std::deque<ConnectRequestPtr> removed;
    {
        QDMutexLock guard(queueLock_);
        const auto kept = std::stable_partition(
            queue_.begin(), queue_.end(),
            [&](const ConnectRequestPtr& request) { return request->callback != callback; });
        removed.assign(std::make_move_iterator(kept), std::make_move_iterator(queue_.end()));
        queue_.erase(kept, queue_.end());
    }
    // The requests' references go here, outside the lock: a callback may end with its last request.
}

void CFFOConnector::stop() {
    (void)requestStop();
    (void)QDThread::join(QDSync::kWaitForever, true);
}

QDResult CFFOConnector::run() {
    QDLogger::setThreadName("FFOConnector", false);
    // Starting true makes the first pass look at the queue without waiting; the event is waited on
    // only after a pass found the queue empty.
    bool tookOne = true;
    for (;;) {
        if (!tookOne) {
            const QDResult waited = requestEvent_.wait(QDSync::kWaitForever);
            if (waited._isQDResultError()) {
                waited.logWarning("FFO connector: waiting for requests failed");
                break;
            }
        }
        // Checked before every take, so no queued request starts after a stop.
        if (isStopRequested()) {
            break;
        }
        const ConnectRequestPtr request = takeRequest();
        tookOne = request != nullptr;
        if (tookOne) {
            request->execute();
        }
    }
    QDLogger::clearThreadName();
    return QDError::eNoError;
}

// stopping_ is set before the event. A request in its connect or answer wait then sees the flag,
// and run wakes to find the stop request.
QDResult CFFOConnector::requestStop() {
    stopping_ = true;
    QD_RETURN_IF_ERROR(QDThread::requestStop());
    QD_RETURN_IF_ERROR(requestEvent_.set());
    return QDError::eNoError;
}

CFFOConnector::ConnectRequestPtr CFFOConnector::takeRequest() {
    QDMutexLock guard(queueLock_);
    if (queue_.empty()) {
        return nullptr;
    }
    ConnectRequestPtr request = std::move(queue_.front());
    queue_.pop_front();
    return request;
}

}  // namespace comm::io::ffo
