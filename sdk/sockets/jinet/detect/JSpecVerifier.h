// Verifies one candidate connection spec by a real connection, as a client would make it, under a limit of
// at most 30000 ms. A connection spec through a proxy whose challenge was recorded goes through the
// authenticating connector at once; without a recorded challenge a 4005 from the plain connection
// is retried once through the authenticating connector within the same limit. A connection spec already
// verified is reported at once without a connection. Reused: each setSpec and verify is a new
// attempt, one at a time. Scheduler thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/IConnector.h"
#include "sockets/jinet/connect/IConnectorListener.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/connect/JSpecExtra.h"
#include "sockets/jinet/detect/IVerifySpecListener.h"
#include "sockets/jscheduler/JTimeoutHelperT.h"

namespace sockets::jinet {

class ISpecCompiler;
class JAuthProvider;
class JInetConfig;

class JSpecVerifier : public jscheduler::JTimeoutHelperT<JSpecVerifier>,
                      public std::enable_shared_from_this<JSpecVerifier>,
                      private IConnectorListener {
public:
    // The longest an attempt may take.
    static constexpr uint32_t kMaxTimeoutMs = 30000;

    // 2004 when it cannot be made.
    static QDResult create(std::shared_ptr<JSpecVerifier>& out);

    void setSpec(const JConnectionSpecPtr& spec, const JSpecExtraPtr& extra);
    void setTarget(const JAddressPtr& address, const std::shared_ptr<QDMemBlock>& dataBlock);
    // Not owned.
    void setConfig(JInetConfig* config) { config_ = config; }
    // Not owned.
    void setCompiler(ISpecCompiler* compiler) { compiler_ = compiler; }
    void setAuthProvider(const std::shared_ptr<JAuthProvider>& provider) { authProvider_ = provider; }
    // Not owned.
    void setListener(IVerifySpecListener* listener) { listener_ = listener; }

    void verify(jscheduler::IScheduler* scheduler, uint32_t timeoutMs);
    // Ends the attempt silently.
    void cancel();

protected:
    void _onTimeout() override;

private:
    JSpecVerifier() = default;

    // Makes the connector of the attempt (authenticating or plain), sets it up and starts it with
    // what is left of the limit; a connector that cannot be made fails the attempt.
    void startConnector(bool authenticating, bool logStart);
    QDResult makeConnector(bool authenticating, std::shared_ptr<IConnector>& out) const;
    void describe();
    // From the connector's own report: kept until the next report, so that it outlives its call.
    void dropConnector();

    void handleConnected(uint32_t index, const jscheduler::JSocketPtr& socket) override;
    void handleConnectFailed(uint32_t index, const QDResult& cause) override;
    void handleConnectCancelled(uint32_t index) override;
    void handleConnectTimeout(uint32_t index) override;

    JConnectionSpecPtr spec_;
    JSpecExtraPtr extra_;
    bool needsAuth_ = false;  // through a proxy with a recorded challenge
    bool authRetry_ = false;  // through a proxy without one: one retry on 4005
    JAddressPtr address_;
    std::shared_ptr<QDMemBlock> dataBlock_;
    JInetConfig* config_ = nullptr;            // not owned
    ISpecCompiler* compiler_ = nullptr;        // not owned
    IVerifySpecListener* listener_ = nullptr;  // not owned
    std::shared_ptr<JAuthProvider> authProvider_;
    std::shared_ptr<IConnector> connector_;  // the attempt under way; empty when none
    std::shared_ptr<IConnector> retired_;    // the last attempt that reported
    QDString description_;
};

}  // namespace sockets::jinet
