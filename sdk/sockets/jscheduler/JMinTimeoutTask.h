// The one-shot task of an owner's second time-out: calls IMinTimeoutListener::onMinTimeout of its
// weakly held listener.
#pragma once

#include "sockets/jscheduler/IMinTimeoutListener.h"
#include "sockets/jscheduler/JCallbackTaskT.h"

namespace sockets::jscheduler {

class JMinTimeoutTask : public JCallbackTaskT<IMinTimeoutListener, &IMinTimeoutListener::onMinTimeout> {};

}  // namespace sockets::jscheduler
