// The base of the connect coordinators, which turn one connection spec and one or more target
// addresses into one connected socket: a connect director per address, all sharing the settings
// kept here, and one report to the ISocketConnectionListener. The base starts attempts and handles
// their success; the coordinators add how attempts are started, their failures and time-outs.
//
// Calling order: the setters, then start on the scheduler the run lives on; cancel at any time.
// Points at the compiler, the configuration and the listener without owning them; shares the rest.
// Scheduler thread of start only; no lock.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/IConnectorListener.h"
#include "sockets/jinet/connect/ISocketConnectionListener.h"
#include "sockets/jinet/connect/JConnectDirector.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jscheduler/IJSocketCreator.h"
#include "sockets/jscheduler/IScheduler.h"

namespace sockets::jinet {

class ISpecCompiler;
class JAuthProvider;
class JInetConfig;

class JConnectCoordinatorBase : private IConnectorListener {
public:
    JConnectCoordinatorBase() = default;
    JConnectCoordinatorBase(const JConnectCoordinatorBase&) = delete;
    JConnectCoordinatorBase& operator=(const JConnectCoordinatorBase&) = delete;
    ~JConnectCoordinatorBase() override = default;

    // Starts the run on scheduler under an overall time-out in ms.
    virtual void start(jscheduler::IScheduler* scheduler, uint32_t timeoutMs) = 0;
    // The address the attempt with this index connects to.
    virtual JAddressPtr getAddress(uint32_t index) const = 0;
    // Stops every attempt and timer; nothing is reported.
    virtual void cancel() = 0;
    void cancelConnect() { cancel(); }

    // Gates the start-connect line of the fail-over coordinator and the connected line.
    void setLogging(bool on) { logging_ = on; }
    // The text followed by ": " goes in front of every line; null empties it.
    void setLogPrefix(const char* prefix);
    void setSpecCompiler(ISpecCompiler* compiler) { compiler_ = compiler; }
    void setAuthProvider(const std::shared_ptr<JAuthProvider>& provider) { authProvider_ = provider; }
    void setConfig(JInetConfig* config) { config_ = config; }
    void setListener(ISocketConnectionListener* listener) { listener_ = listener; }
    void setSpec(const JConnectionSpecPtr& spec) { spec_ = spec; }
    void setSocketCreator(const std::shared_ptr<jscheduler::IJSocketCreator>& creator) { creator_ = creator; }
    void setServerId(const std::shared_ptr<QDMemBlock>& serverId) { serverId_ = serverId; }
    void setForSsl(bool forSsl) { forSsl_ = forSsl; }
    void setReusePort(bool reusePort) { reusePort_ = reusePort; }

    // The failure behind the listener's last report when code is the code it heard, otherwise a new one of
    // code: a proxy's refusal (4005) with its own text; any other "Connection failed", after its cause
    // when it has one (the attempt's failure, the time-out).
    QDResult getFailure(QDResultCode code) const;

protected:
    // The settings every attempt shares, then connect with timeoutMs.
    void startAttempt(const JConnectDirectorPtr& director, jscheduler::IScheduler* scheduler,
                      uint32_t timeoutMs);
    // The connected line, the socket stamped from the connection spec, cancel, then the listener's report.
    void handleConnected(uint32_t index, const jscheduler::JSocketPtr& socket) override;
    void handleConnectCancelled(uint32_t /*index*/) override {}
    // Keeps the failure for getFailure (cause itself when it is a proxy's refusal), then the listener
    // hears code for index.
    void reportFailure(QDResultCode code, const QDResult& cause, int32_t index);

    QDString logPrefix_;
    ISpecCompiler* compiler_ = nullptr;  // not owned
    std::shared_ptr<JAuthProvider> authProvider_;
    JInetConfig* config_ = nullptr;                  // not owned
    ISocketConnectionListener* listener_ = nullptr;  // not owned
    bool logging_ = true;
    bool forSsl_ = false;
    bool reusePort_ = false;
    bool started_ = false;  // attempts may start; chooses the time-out's line
    JConnectionSpecPtr spec_;
    std::shared_ptr<jscheduler::IJSocketCreator> creator_;
    std::shared_ptr<QDMemBlock> serverId_;

private:
    QDResult failure_;
};

}  // namespace sockets::jinet
