// Hears the connection spec the connection-spec monitor last built: the current one when it
// registers, then every new one. Held by the monitor only weakly; called on the monitor's
// "ConnSpecMonitorPool" worker, one call at a time, never under the monitor's lock. The monitor
// ignores what it answers.
#pragma once

#include <memory>

#include "comm/inetapi/ISerializableConnectionSpec.h"
#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"

namespace InetAPI {

class CConnSpecMonitorListenerRpcBase : public QDObjectId<void> {};

class IConnSpecMonitorListener : public CConnSpecMonitorListenerRpcBase {
public:
    // spec is shared with the monitor and the other listeners: read it, never change it.
    virtual QDResult onConnectionSpecChanged(const ISerializableConnectionSpecPtr& spec) = 0;
};

using IConnSpecMonitorListenerPtr = std::shared_ptr<IConnSpecMonitorListener>;

}  // namespace InetAPI
