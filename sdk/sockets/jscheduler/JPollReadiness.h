// The readiness bits of ISocketEvent in terms of poll: what to ask for, and what an answer means.
// Answers map as select reports them (read: data, end of stream, hang-up or error; write: room or
// error; exception: urgent data). poll also reports a hang-up, an error or a descriptor that is not
// open when they were not asked for; such an answer stands for everything asked, so that the owner
// meets the condition in its next call instead of the wait waking again and again with nothing to
// tell.
#pragma once

#include <poll.h>

#include <cstdint>

#include "sockets/jscheduler/ISocketEvent.h"

namespace sockets::jscheduler {

// The poll events that watch for the bits of ISocketEvent::Event.
inline short pollEventsFor(uint32_t events) {
    short wanted = 0;
    if ((events & ISocketEvent::eRead) != 0) {
        wanted |= POLLIN;
    }
    if ((events & ISocketEvent::eWrite) != 0) {
        wanted |= POLLOUT;
    }
    if ((events & ISocketEvent::eException) != 0) {
        wanted |= POLLPRI;
    }
    return wanted;
}

// The bits of ISocketEvent::Event that a request of pollEventsFor watches for.
inline uint32_t eventsOfPollRequest(short requested) {
    uint32_t events = 0;
    if ((requested & POLLIN) != 0) {
        events |= ISocketEvent::eRead;
    }
    if ((requested & POLLOUT) != 0) {
        events |= ISocketEvent::eWrite;
    }
    if ((requested & POLLPRI) != 0) {
        events |= ISocketEvent::eException;
    }
    return events;
}

// The bits of ISocketEvent::Event that poll's answer reports for a request of pollEventsFor.
inline uint32_t readinessFromPoll(short requested, short answered) {
    const uint32_t asked = eventsOfPollRequest(requested);
    if ((answered & POLLNVAL) != 0) {
        return asked;
    }
    uint32_t ready = 0;
    if ((answered & (POLLIN | POLLRDNORM | POLLRDBAND | POLLHUP | POLLERR)) != 0) {
        ready |= ISocketEvent::eRead;
    }
    if ((answered & (POLLOUT | POLLWRNORM | POLLWRBAND | POLLERR)) != 0) {
        ready |= ISocketEvent::eWrite;
    }
    if ((answered & POLLPRI) != 0) {
        ready |= ISocketEvent::eException;
    }
    ready &= asked;
    if (ready == 0 && (answered & (POLLHUP | POLLERR)) != 0) {
        return asked;
    }
    return ready;
}

}  // namespace sockets::jscheduler
