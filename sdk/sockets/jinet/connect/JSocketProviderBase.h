// The base of the socket providers: what every connection they start needs (a name for the log
// lines, whether the coordinator logs, the configuration, the authentication provider and the
// connection-spec provider), handed to each binder in one order; and the blocking connect, which runs a
// private scheduler on the calling thread until the binder reports or the caller's flag is set.
//
// Made by the creators, which set the fields before handing the provider out; shares the
// authentication and connection-spec providers, points at the configuration, which outlives it. A provider
// is used from one scheduler thread at a time; no lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/auth/JAuthProvider.h"
#include "sockets/jinet/connect/IConnectionSpecProvider.h"
#include "sockets/jinet/connect/ISocketConnectListener.h"
#include "sockets/jinet/connect/ISocketConnector.h"
#include "sockets/jinet/connect/JClientTransactionBinder.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JSocket.h"

namespace sockets::jinet {

class JInetConfig;

class JSocketProviderBase {
public:
    JSocketProviderBase(const JSocketProviderBase&) = delete;
    JSocketProviderBase& operator=(const JSocketProviderBase&) = delete;
    virtual ~JSocketProviderBase() = default;

    // Not owned.
    void setConfig(JInetConfig* config) { config_ = config; }
    void setAuthProvider(const JAuthProviderPtr& provider) { authProvider_ = provider; }
    void setSpecProvider(const IConnectionSpecProviderPtr& provider) { specProvider_ = provider; }
    const QDString& getName() const { return name_; }

protected:
    // Starts a connection on scheduler reporting to listener.
    using TStartConnect =
        std::function<QDResult(jscheduler::IScheduler* scheduler, const ISocketConnectListenerPtr& listener,
                               ISocketConnectorPtr& connector)>;

    JSocketProviderBase(const char* name, bool logging) : name_(name), logging_(logging) {}

    // Logging, the name as log prefix, the configuration, the authentication provider and the connection spec
    // provider, in that order.
    void applyCommonSettings(JClientTransactionBinder& binder) const;

    // Runs start on a private scheduler on this thread, one 20 ms pass at a time, until the
    // connection is reported or cancel (may be null) is set; everything started is cancelled or
    // released before the scheduler goes. 2000 with socket (and its index when index is given),
    // start's or the connection's failure, or 2028 when cancelled before it connected.
    static QDResult connectBlocking(const std::atomic<bool>* cancel, const TStartConnect& start,
                                    jscheduler::JSocketPtr& socket, uint32_t* index);

    const QDString name_;
    const bool logging_;
    JInetConfig* config_ = nullptr;  // not owned
    JAuthProviderPtr authProvider_;
    IConnectionSpecProviderPtr specProvider_;
};

}  // namespace sockets::jinet
