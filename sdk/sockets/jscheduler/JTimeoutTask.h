// The one-shot task of a time-out: calls ITimeoutListener::onTimeout of its weakly held listener.
#pragma once

#include "sockets/jscheduler/ITimeoutListener.h"
#include "sockets/jscheduler/JCallbackTaskT.h"

namespace sockets::jscheduler {

class JTimeoutTask : public JCallbackTaskT<ITimeoutListener, &ITimeoutListener::onTimeout> {};

}  // namespace sockets::jscheduler
