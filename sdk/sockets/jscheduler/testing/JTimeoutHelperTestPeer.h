// Test helper: puts the deadline of a time-out helper on a test's clock (usually the fake clock
// its scheduler runs on), so that remaining times are exact. For test programs only.
#pragma once

#include <utility>

#include "qdrt/time/IDeadlineTimeProvider.h"
#include "qdrt/time/QDDeadline.h"
#include "sockets/jscheduler/JMinTimeoutHelperT.h"
#include "sockets/jscheduler/JTimeoutHelperT.h"

namespace sockets::jscheduler {

class JTimeoutHelperTestPeer {
public:
    template <class Owner>
    static void setClock(JTimeoutHelperT<Owner>& helper, IDeadlineTimeProviderPtr clock) {
        helper.deadline_ = QDDeadline(std::move(clock));
    }

    template <class Owner>
    static void setMinClock(JMinTimeoutHelperT<Owner>& helper, IDeadlineTimeProviderPtr clock) {
        helper.minDeadline_ = QDDeadline(std::move(clock));
    }
};

}  // namespace sockets::jscheduler
