/*
 * Builds an HTTPS server agent for one address set. It copies the set's ports into a port list and
 * asks the network instance for an HTTPS socket provider over the set's addresses and names. It
 * wraps the bandwidth stream factory in a managed host factory and looks up the instance's link
 * monitor service. The agent gets all of these plus the scheduler id.
 */
#include "comm/http/HttpsServerAgentFactory.h"

#include <new>

#include "comm/http/HttpsManagedHostFactory.h"
#include "comm/http/HttpsServerAgent.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/connect/JPortList.h"
#include "sockets/jinet/interface/IJInetLinkConnectMonitor.h"
#include "sockets/jinet/interface/JInetInterface.h"

namespace comm::http {

namespace {

// The link monitor's service identifier.
constexpr uint32_t kLinkMonitorService = 407;

}  // namespace

QDResult HttpsServerAgentFactory::createServerAgent(const io::ffo::CFFOAddressSet& servers,
                                                    uint32_t networkInstance, int32_t schedulerId,
                                                    const IHttpBandwidthStreamFactoryPtr& bandwidth,
                                                    IHttpServerAgentPtr& agent) {
    // Instance ids are signed in the network layer; the session hands its instance on unchanged.
    const auto instance = static_cast<int32_t>(networkInstance);
    const sockets::jinet::TPortList ports(servers.ports.begin(), servers.ports.end());
    sockets::jinet::IHttpsSocketProviderPtr provider;
    QD_RETURN_IF_ERROR(sockets::jinet::JInetInterface::createHttpsSocketProvider(
        instance, servers.ips, servers.names, ports, provider));
    const auto hostFactory = std::make_shared<HttpsManagedHostFactory>(bandwidth);
    // The cast yields null when the service is absent or is not a link monitor; the agent is then
    // built without a monitor.
    const auto monitor = std::dynamic_pointer_cast<sockets::jinet::IJInetLinkConnectMonitor>(
        sockets::jinet::JInetInterface::getService(instance, kLinkMonitorService));
    // The nothrow allocation turns an out-of-memory into a null pointer, checked below, instead of
    // an exception.
    const std::shared_ptr<HttpsServerAgent> made(
        new (std::nothrow) HttpsServerAgent(provider, monitor, schedulerId, hostFactory));
    if (made == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNoMemory);
    }
    // Assigned only after every step succeeded, so any failure leaves the caller's agent
    // untouched.
    agent = made;
    return QDError::eNoError;
}

}  // namespace comm::http
