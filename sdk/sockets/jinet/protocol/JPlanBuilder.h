// The one place that knows which connector stages make up each way of reaching a server: a direct
// connection with or without name resolution, a UDP connection, the tunnels and requests through
// HTTP and SOCKS proxies, and on top of these the TLS connector, the WebSocket handshake and the
// ping tests. The caller fills a JPlanTarget and calls the operations in the order the stages are
// to run; each makes its stages, gives them the configuration and the plan's socket manager, and
// submits them under their labels through the target's submitters. Nothing runs here.
//
// A stage that cannot be made is logged and left out, and the plan goes on with its next step. The
// builder records what it left out and which TLS connector it added, so that checkPlan can refuse
// a plan that lost a stage or that was to run in TLS without one: such a plan would "connect"
// without its proxy, or send in clear what was meant for TLS.
//
// Lives on the caller's stack for one build; points at the configuration and the target, which
// outlive it, and shares the socket manager. Scheduler thread of the caller only; no lock.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/IHttpResponseListener.h"
#include "sockets/jhttp/JHttpHeaderList.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/auth/IAuthFactory.h"
#include "sockets/jinet/connect/IWebSocketHandshakeAdvisoryListener.h"
#include "sockets/jinet/interface/ISslConnectorFactory.h"
#include "sockets/jinet/protocol/JPlanTarget.h"
#include "sockets/jscheduler/ISocketConnectManager.h"
#include "sockets/jscheduler/JStageBase.h"

namespace sockets::jinet {

class JConnectorStageBase;
class JHttpProxyConnectorStageHttp;
class JInetConfig;

class JPlanBuilder {
public:
    // The TLS connector a build added.
    enum class TlsKind {
        eNone,       // none was asked for, or none could be added
        eReal,       // the TLS factory's ("SSL")
        eImitation,  // the imitation-TLS factory's ("Fake SSL")
    };

    // config: the address resolver and the TLS factories, handed to every stage; target: the
    // attempt. Neither owned. No socket manager yet.
    JPlanBuilder(JInetConfig* config, const JPlanTarget* target);
    JPlanBuilder(const JPlanBuilder&) = delete;
    JPlanBuilder& operator=(const JPlanBuilder&) = delete;

    // The connect manager every stage shares; each stage adds its path bit to it.
    void setSocketManager(const jscheduler::ISocketConnectManagerPtr& manager) { manager_ = manager; }
    const JPlanTarget& getTarget() const { return *target_; }

    // "TCP connect" to the target at the connection spec's port with the target's three address switches.
    void buildDirectPlan() const;
    // "UDP connect" to the target's literal address (never a look-up), then the "UDP" probe.
    void buildUdpPlan() const;
    // "TCP connect" to the connection spec's proxy, then "SOCKS" to the target at the connection spec's port.
    void buildSocksProxyPlan() const;
    // "TCP connect" to the connection spec's proxy, then "HTTP proxy": the CONNECT tunnel to the target at
    // the connection spec's port, answering challenges with authenticator (may be empty), telling listener
    // (may be null) the proxy's answers.
    void buildJediHttpProxyPlan(const IAuthFactoryPtr& authenticator,
                                jhttp::IHttpResponseListener* listener) const;
    // "TCP connect" to the connection spec's proxy, then "HTTP proxy": the target's plain HTTP request (to
    // the target's request handler) when it has one, else an HTTP ping telling listener its response;
    // absolute request targets when the connection spec's proxy is an HTTP proxy.
    void buildHttpHttpProxyPlan(const IAuthFactoryPtr& authenticator,
                                jhttp::IHttpResponseListener* listener) const;
    // "TCP connect" to the target itself on port 80, then "TRANSPARENT": the CONNECT tunnel that a
    // transparent proxy on the way answers, to the connection spec's port.
    void buildTransparentProxyPlan(const IAuthFactoryPtr& authenticator,
                                   jhttp::IHttpResponseListener* listener) const;

    // The TLS connector under name: the imitation factory's when preferImitation asks for it and
    // it is installed; else the TLS factory's; without it, the warning "JInet: No SSL service
    // installed!" (naming the missing TLS factory when only the imitation one is installed) and no
    // stage, so that checkPlan refuses the plan rather than send in clear what was meant for TLS. The stage
    // gets the target's server identity (a fresh random 16-byte one for this stage when the target has none)
    // and the target's host name, or, for a target without one whose literal names its peer, the
    // literal's text.
    void appendSslConnector(const char* name, bool preferImitation) const;

    // The WebSocket handshake under name, to the resource path on host with the sub-protocol (sent
    // when not empty) and the extra header fields; the two framing options go to the WebSocket
    // filter the stage installs, and observer hears the handshake response's fields.
    void appendWebSocketConnector(const char* name, const QDString& host, const QDString& path,
                                  const QDString& subProtocol, const jhttp::JHttpHeaderList& headers,
                                  bool messageMode, bool binaryFrames,
                                  const IWebSocketHandshakeAdvisoryListenerPtr& observer) const;
    // "HTTP PING" through the ping submitter: the ping request to the target at the connection spec's port
    // with the target's authenticator, telling listener (may be null) its response.
    void appendHttpPingTest(jhttp::IHttpResponseListener* listener) const;
    // Three "JEDI PING" stages through the ping submitter.
    void appendJediPingTest() const;

    // What the build added. A TLS connector asked for and not added fails with 4003 "No SSL
    // service installed"; a stage left out fails with 2004 "Error returned"; otherwise 2000.
    QDResult checkPlan() const;
    uint32_t getLeftOutCount() const { return leftOut_; }
    TlsKind getTlsKind() const { return tlsKind_; }

private:
    // A direct stage to address at port with the target's switches (byName, useIpv6, strict).
    void _addDirectResolveConnect(const JAddressPtr& address, uint16_t port, const char* name) const;
    // A direct stage to address at port that uses its literal address of the target's family only.
    void _addDirectConnect(const JAddressPtr& address, uint16_t port, const char* name) const;
    // Gives stage the configuration and the socket manager and submits it under name.
    void _addStage(const std::shared_ptr<JConnectorStageBase>& stage, const char* name) const;
    // The same through the ping submitter, when the target has one.
    void _addPingStage(const std::shared_ptr<JConnectorStageBase>& stage, const char* name) const;
    // The factory's stage for the target under name; kind names the factory in log lines.
    void _addSslConnector(const ISslConnectorFactoryPtr& factory, TlsKind kind, const char* name) const;
    // The host name the TLS connector checks the peer against: the target's host name; without one,
    // when the target's literal names its peer, the text of its literal of the family the plan
    // connects over (the other one when that is not set); else nothing (the service's domain).
    QDString _expectedPeerName() const;
    // "TCP connect" to the connection spec's proxy; false, nothing added, when the proxy address cannot be
    // made.
    bool _addProxyConnect() const;
    // The CONNECT tunnel to the target at the connection spec's port under name, with the host options given.
    void _addTunnel(const IAuthFactoryPtr& authenticator, jhttp::IHttpResponseListener* listener, bool byName,
                    bool strict, const char* name) const;
    // The target, the target's host options and authenticator of a stage that sends a request
    // through an HTTP proxy; absolute request targets when the connection spec's proxy is an HTTP proxy.
    void _setUpRequestStage(JHttpProxyConnectorStageHttp& stage, const IAuthFactoryPtr& authenticator) const;
    // The connection spec's proxy as an address with its host name and literal addresses; empty, after the
    // warning "Failed to create proxy address", when it names nothing or cannot be allocated.
    JAddressPtr _makeProxyAddress() const;
    // Records a stage left out, after its warning.
    void _leaveOut(const char* warning) const;
    void _leaveOut(const QDResult& failure, const char* warning) const;

    JInetConfig* const config_;                     // not owned
    const JPlanTarget* const target_;               // not owned
    jscheduler::ISocketConnectManagerPtr manager_;  // empty until set
    // The build's record; the plan operations are const towards the target and the caller.
    mutable uint32_t leftOut_ = 0;   // stages left out
    mutable bool tlsAsked_ = false;  // appendSslConnector was called
    mutable TlsKind tlsKind_ = TlsKind::eNone;
};

}  // namespace sockets::jinet
