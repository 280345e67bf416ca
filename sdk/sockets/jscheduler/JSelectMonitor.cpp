/*
 * Keeps a table of watched sockets, each with its wanted event bits, its listener and its pending
 * ready bits, and runs the two halves of a scheduler wait around a poll call. collect walks the
 * table and skips free entries and sockets without a descriptor. It also drops read or write when
 * that direction's throttle is closed, then appends one pollfd per remaining socket and records
 * the socket's table index in polled_. dispatch must then get the poll answers in that same order:
 * it stores every answer's readiness first, then reports ready entries in table order.
 * monitorSocket registers, changes and withdraws sockets, reusing freed entries before growing the
 * table.
 */
#include "sockets/jscheduler/JSelectMonitor.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/ISocketEvent.h"
#include "sockets/jscheduler/JExceptionGuard.h"
#include "sockets/jscheduler/JPollReadiness.h"

namespace sockets::jscheduler {

JSelectMonitor::JSelectMonitor() {
    entries_.reserve(kMaxSockets);
    // polled_ gets at most one index per entry, so this reserve also covers every collect.
    polled_.reserve(kMaxSockets);
}

QDResult JSelectMonitor::monitorSocket(const JSocketPtr& socket, uint32_t events, ISocketEvent* listener) {
    QD_CHECK_PARAMETER(socket != nullptr);
    const size_t index = find(socket.get());
    // Withdrawal also clears ready, so a dispatch that has not reached this entry yet skips it;
    // withdrawing a socket that has no entry still succeeds.
    if (events == 0 || listener == nullptr) {
        if (index < entries_.size()) {
            Entry& entry = entries_[index];
            entry.ready = 0;
            // Last, as it may destroy the socket.
            entry.socket.reset();
        }
        return QDError::eNoError;
    }
    if (index < entries_.size()) {
        entries_[index].events = events;
        entries_[index].listener = listener;
        return QDError::eNoError;
    }
    // A free entry's socket is empty, so searching for nullptr finds the first freed entry, and
    // reusing it keeps the table from growing past the sockets actually watched.
    const size_t free = find(nullptr);
    if (free < entries_.size()) {
        // ready starts at 0, so an entry filled by a listener during a dispatch is not reported
        // until the next wait.
        entries_[free] = Entry{socket, events, listener, 0};
        return QDError::eNoError;
    }
    if (entries_.size() >= kMaxSockets) {
        return QDResult(QDError::eBusy, "No more sockets can be monitored");
    }
    entries_.push_back(Entry{socket, events, listener, 0});
    return QDError::eNoError;
}

void JSelectMonitor::collect(std::vector<pollfd>& watched) {
    polled_.clear();
    for (size_t index = 0; index < entries_.size(); ++index) {
        Entry& entry = entries_[index];
        entry.ready = 0;
        if (entry.socket == nullptr || entry.socket->getDescriptor() < 0) {
            continue;
        }
        // Exception interest is always kept, while read and write are added only when wanted and
        // their throttle is absent or open; for example, read|write with a closed input throttle
        // polls write only.
        uint32_t events = entry.events & ISocketEvent::eException;
        const IStreamThrottlePtr& input = entry.socket->getInputThrottle();
        if ((entry.events & ISocketEvent::eRead) != 0 && (input == nullptr || input->isOpen())) {
            events |= ISocketEvent::eRead;
        }
        const IStreamThrottlePtr& output = entry.socket->getOutputThrottle();
        if ((entry.events & ISocketEvent::eWrite) != 0 && (output == nullptr || output->isOpen())) {
            events |= ISocketEvent::eWrite;
        }
        // A socket left with nothing to watch gets neither a pollfd nor a polled_ slot, so it
        // cannot be reported this pass.
        if (events != 0) {
            watched.push_back(pollfd{entry.socket->getDescriptor(), pollEventsFor(events), 0});
            polled_.push_back(index);
        }
    }
}

void JSelectMonitor::dispatch(const pollfd* answers) {
    for (size_t k = 0; k < polled_.size(); ++k) {
        // answers[k] belongs to polled_[k] because collect appended both in step; all readiness is
        // stored before any listener runs, so a listener that withdraws a later entry clears its
        // ready in time.
        entries_[polled_[k]].ready = readinessFromPoll(answers[k].events, answers[k].revents);
    }
    // The length is read again after every call: a listener may append entries (none of them ready).
    for (size_t index = 0; index < entries_.size(); ++index) {
        if (entries_[index].ready != 0) {
            report(index);
        }
    }
}

size_t JSelectMonitor::find(const JSocket* socket) const {
    size_t index = 0;
    while (index < entries_.size() && entries_[index].socket.get() != socket) {
        ++index;
    }
    return index;
}

void JSelectMonitor::report(size_t index) {
    Entry& entry = entries_[index];
    const uint32_t ready = std::exchange(entry.ready, 0);
    // The listener may withdraw the socket during the call; this reference keeps it alive until the
    // call returns.
    const JSocketPtr socket = entry.socket;
    ISocketEvent* const listener = entry.listener;
    // The pending connect is checked first, so the listener sees its outcome rather than a
    // still-pending socket.
    if (socket->isConnectPending()) {
        socket->checkPendingConnect();
    }
    const bool returned =
        callDroppingExceptions("Socket listener", [&] { listener->handleSocketEvent(socket, ready); });
    // The entry is withdrawn only if it still holds the same socket and listener, so a
    // registration the listener made during the call, or another socket placed in its freed entry,
    // is left alone.
    if (!returned && entries_[index].socket == socket && entries_[index].listener == listener) {
        static_cast<void>(monitorSocket(socket, 0, nullptr));
    }
}

}  // namespace sockets::jscheduler
