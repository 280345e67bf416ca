// A task for IScheduler::schedulePeriodicTask: calls IPeriodListener::handlePeriod of its weakly
// held listener each time it runs.
#pragma once

#include "sockets/jscheduler/IPeriodListener.h"
#include "sockets/jscheduler/JCallbackTaskT.h"

namespace sockets::jscheduler {

class JPeriodicTask : public JCallbackTaskT<IPeriodListener, &IPeriodListener::handlePeriod> {};

}  // namespace sockets::jscheduler
