// The readiness monitor of a scheduler: a table of at most 1024 sockets, each with the events
// wanted and the listener to tell. The scheduler's wait polls the descriptors it collects, beside
// its wake-up descriptor, and the monitor then calls the listeners of the sockets found ready. Any
// descriptor number is watched safely; a socket without descriptor (-1, after a close) and a
// direction whose throttle is closed are left out of the wait.
//
// Owned by its JScheduler, first among its queues; holds one reference to each monitored socket (a
// socket lives at least until it is withdrawn) and only points at the listeners, which withdraw
// their sockets before they go. Scheduler thread only; no lock.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/JSocket.h"

namespace sockets::jscheduler {

class ISocketEvent;

class JSelectMonitor {
public:
    // The most sockets one scheduler watches; the table's storage is reserved for them at once, so
    // entries never move while a dispatch walks them.
    static constexpr size_t kMaxSockets = 1024;

    JSelectMonitor();
    JSelectMonitor(const JSelectMonitor&) = delete;
    JSelectMonitor& operator=(const JSelectMonitor&) = delete;

    // With events (bits of ISocketEvent::Event) and a listener: watches the socket for them from
    // the next wait on, replacing its events and listener when it is watched already; 2012 "No more
    // sockets can be monitored" when 1024 others are. With no events or no listener: withdraws the
    // socket (its entry is free for the next registration, and a dispatch under way no longer
    // reports it); 2000 also when it was not watched.
    QDResult monitorSocket(const JSocketPtr& socket, uint32_t events, ISocketEvent* listener);

    // Appends to watched one entry for each socket that takes part in the next wait.
    void collect(std::vector<pollfd>& watched);
    // Tells the listeners of the sockets that the wait found ready, in table order, given the
    // wait's answers for what collect appended (answers points at the first of them). A listener
    // may register, change or withdraw any socket during its call, its own included: sockets it
    // adds are not reported in this dispatch, sockets it withdraws no longer are.
    void dispatch(const pollfd* answers);

private:
    struct Entry {
        JSocketPtr socket;                 // empty marks a free entry
        uint32_t events = 0;               // the bits wanted
        ISocketEvent* listener = nullptr;  // not owned
        uint32_t ready = 0;                // the bits found ready and not yet reported
    };

    // The index of the socket's entry, or the table's length when it has none.
    size_t find(const JSocket* socket) const;
    // Calls the entry's listener with the bits found ready. A listener that raises an exception
    // loses its registration.
    void report(size_t index);

    std::vector<Entry> entries_;  // at most kMaxSockets, reserved at once; never shrinks
    std::vector<size_t> polled_;  // the entry of each descriptor collect appended, in order
};

}  // namespace sockets::jscheduler
