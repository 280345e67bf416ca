// One HTTP request and response against a server with several equivalent addresses: the fail-over
// connect coordinator finds the first address that connects by the connection spec, and the exchange runs
// over it with proxy and server authentication, its head and body streamed to the owner.
//
// Two paths. Direct (the connection spec's proxy is not an HTTP proxy): the connect coordinator only connects
// and this coordinator runs the exchange on the winning socket. Through an HTTP proxy: the request
// travels inside the connection plan, whose proxy stage performs it; with more than one address a
// first run only finds the address that gets through and a second run on that address alone
// carries the request.
//
// The overall time-out runs from start until the head arrives, the proxy path completes, or the
// owner cancels; a failure report does not stop it (the owner cancels when it gives up).
//
// Calling order: create, the setters, start; cancel at any time. Owned by a shared pointer
// (create); owns its data and connect coordinators; points at the configuration and the listener,
// which outlive it. Scheduler thread of start only; no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jhttp/IHttpBodyListener.h"
#include "sockets/jhttp/IHttpCoordListener.h"
#include "sockets/jhttp/JHttpRequestParams.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/IConnectAdvisoryListener.h"
#include "sockets/jinet/connect/IHttpCifoCoordListener.h"
#include "sockets/jinet/connect/ISocketConnectionListener.h"
#include "sockets/jinet/connect/JCifoConnectCoordinator.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/http/JHttpDataAuthCoordinator.h"
#include "sockets/jscheduler/JTimeoutHelperT.h"

namespace sockets::jinet {

class ISpecCompiler;
class JAuthProvider;
class JInetConfig;

class JHttpCifoCoordinator : public jscheduler::JTimeoutHelperT<JHttpCifoCoordinator>,
                             public std::enable_shared_from_this<JHttpCifoCoordinator>,
                             public jhttp::IHttpBodyListener,
                             public jhttp::IHttpCoordListener,
                             public ISocketConnectionListener {
public:
    // Makes the data and connect coordinators: their failure handed up with "Error returned", or
    // 2004 "Error returned" (out untouched).
    static QDResult create(std::shared_ptr<JHttpCifoCoordinator>& out);

    // Turns the connect coordinator's own lines off and gives it the prefix.
    void setLogPrefix(const char* prefix);
    void setConfig(JInetConfig* config);
    void setAuthProvider(const std::shared_ptr<JAuthProvider>& provider);
    void setSpecCompiler(ISpecCompiler* compiler) { connectCoordinator_->setSpecCompiler(compiler); }
    void setServerId(const std::shared_ptr<QDMemBlock>& serverId) {
        connectCoordinator_->setServerId(serverId);
    }
    void setAdvisoryListener(IConnectAdvisoryListener* listener) {
        connectCoordinator_->setAdvisoryListener(listener);
    }
    void setSpec(const JConnectionSpecPtr& spec);
    void setAddresses(const std::vector<JAddressPtr>& addresses, uint32_t firstIndex);
    // Copied.
    void setRequest(const jhttp::JHttpRequestParams& request) { request_ = request; }
    void setListener(IHttpCifoCoordListener* listener) { listener_ = listener; }

    void start(jscheduler::IScheduler* scheduler, uint32_t timeoutMs);
    // Stops the time-out and both coordinators; nothing is reported.
    void cancel();
    // From the current response's body reader; 2035 before a head has arrived.
    QDResult readBody(uint8_t* buffer, uint64_t size, uint64_t* got);
    JAddressPtr getAddress(uint32_t index) const { return connectCoordinator_->getAddress(index); }

    void handleResponseHeaders(const jhttp::JHttpResponse& response, jhttp::IHttpBodyReader* reader) override;
    void handleBodyDataAvailable() override;
    void handleHttpCompleted() override;
    void handleHttpFailed(const QDResult& result) override;
    void handleHttpCancelled() override;
    void handleConnectionEstablished(const jscheduler::JSocketPtr& socket, int32_t index) override;
    // The owner hears "Connection failed" with the code and index; a proxy's refusal with its own text.
    void handleConnectionFailed(QDResultCode code, int32_t index) override;

private:
    JHttpCifoCoordinator(JHttpDataAuthCoordinatorPtr dataCoordinator,
                         std::shared_ptr<JCifoConnectCoordinator> connectCoordinator)
        : dataCoordinator_(std::move(dataCoordinator)), connectCoordinator_(std::move(connectCoordinator)) {}

    void _onTimeout() override;

    bool isHttpProxy() const;
    // The proxy path: the socket is closed; completion, or the second run on the winner.
    void handleProxyConnection(const jscheduler::JSocketPtr& socket, int32_t index);
    // The direct path: the exchange over socket.
    void runExchange(const jscheduler::JSocketPtr& socket, int32_t index);

    const JHttpDataAuthCoordinatorPtr dataCoordinator_;                  // never empty
    const std::shared_ptr<JCifoConnectCoordinator> connectCoordinator_;  // never empty
    bool twoRounds_ = false;  // proxy path, more than one address, first run going
    std::vector<JAddressPtr> addresses_;
    uint32_t firstIndex_ = 0;
    JInetConfig* config_ = nullptr;  // not owned
    jhttp::JHttpRequestParams request_;
    jhttp::IHttpBodyReader* bodyReader_ = nullptr;  // the current response's; not owned
    IHttpCifoCoordListener* listener_ = nullptr;    // not owned
    std::shared_ptr<JAuthProvider> authProvider_;
    JConnectionSpecPtr spec_;
};

using JHttpCifoCoordinatorPtr = std::shared_ptr<JHttpCifoCoordinator>;

}  // namespace sockets::jinet
