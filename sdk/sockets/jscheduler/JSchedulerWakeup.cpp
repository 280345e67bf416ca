#include "sockets/jscheduler/JSchedulerWakeup.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "qdrt/core/QDForeignCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"

namespace sockets::jscheduler {

JSchedulerWakeup::JSchedulerWakeup() : descriptor_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (descriptor_ < 0) {
        qdReportResultIfError(QDLogLevel::eError, QD_ERROR_OCCURRED(qdResultFromErrno("eventfd", errno)),
                              QD_LOCATION);
    }
}

JSchedulerWakeup::~JSchedulerWakeup() {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

void JSchedulerWakeup::signal() {
    if (descriptor_ < 0 || signalled_.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    if (Deferral::isOpen()) {
        Deferral::hold(shared_from_this());
        return;
    }
    write();
}

void JSchedulerWakeup::write() {
    const uint64_t one = 1;
    // Only a counter at its limit refuses the write, and then the descriptor is readable anyway.
    while (::write(descriptor_, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
}

void JSchedulerWakeup::clear() {
    uint64_t count = 0;
    while (::read(descriptor_, &count, sizeof(count)) < 0 && errno == EINTR) {
    }
    // Cleared after the read: a signal that found the flag set skipped its write, and relies on
    // the pass that follows this clear to see its event; clearing first would let the read swallow
    // the write of a signal that sets the flag again, leaving it set with nothing left to read.
    // The exchange also orders those events' changes before the pass that tests them.
    signalled_.exchange(false, std::memory_order_acq_rel);
}

}  // namespace sockets::jscheduler
