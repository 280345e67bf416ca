/*
 * Wraps the provider that network instance 0's fast-failover creator makes for one channel
 * address. create builds that provider through createProvider and keeps it in a new adapter.
 * connect forwards to the provider and folds every failure into one I/O error, keeping the
 * provider's code only as a number in the text.
 */
#include "comm/io/ffo/JediProviderAdapter.h"

#include <cstdio>
#include <utility>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/interface/JInetInterface.h"

namespace comm::io::ffo {

namespace {

// The network instance whose fast-failover creator makes the channels' providers.
constexpr int32_t kInstance = 0;

}  // namespace

JediProviderAdapter::JediProviderAdapter(sockets::jinet::ISimpleSocketProviderPtr provider)
    : provider_(std::move(provider)) {}

QDResult JediProviderAdapter::create(const QDString& address, const QDString& hostName,
                                     const TPortList& ports, JediProviderAdapterPtr& out) {
    sockets::jinet::ISimpleSocketProviderPtr provider;
    // On failure this returns before out is assigned, so the caller's holder is left as it was.
    QD_RETURN_IF_ERROR(createProvider(address, hostName, ports, provider));
    out = std::make_shared<JediProviderAdapter>(std::move(provider));
    return QDError::eNoError;
}

QDResult JediProviderAdapter::connect(const JediProviderAdapterPtr& adapter, uint32_t timeoutMs,
                                      sockets::jscheduler::JSocketPtr& socket,
                                      const std::atomic<bool>* cancel) {
    if (adapter == nullptr) {
        return QD_ERROR_OCCURRED(QDError::ePreconditionFailed);
    }
    // Blocks the calling thread for up to timeoutMs; cancel is handed to the provider unchanged,
    // so another thread can end the wait.
    const QDResult connected = adapter->provider_->connect(timeoutMs, socket, cancel);
    if (connected.getCode() == QDError::eNoError) {
        return QDError::eNoError;
    }
    char text[64];
    std::snprintf(text, sizeof(text), "FFO provider failed to connect: %d",
                  static_cast<int>(connected.getCode()));
    // The provider's own result is dropped here; only its code survives, inside the text.
    return QDResult(QDError::eIOError, text, QD_LOCATION);
}

QDResult JediProviderAdapter::createProvider(const QDString& address, const QDString& hostName,
                                             const TPortList& ports,
                                             sockets::jinet::ISimpleSocketProviderPtr& out) {
    // Copies the ports in order into the network layer's unsigned list.
    sockets::jinet::TPortList networkPorts;
    networkPorts.reserve(ports.size());
    for (const int32_t port : ports) {
        networkPorts.push_back(static_cast<uint32_t>(port));
    }
    sockets::jinet::ISimpleSocketProviderPtr made;
    // The provider lands in the local made first, so out changes only after success.
    QD_RETURN_IF_ERROR(sockets::jinet::JInetInterface::createFfoSocketProvider(kInstance, address, hostName,
                                                                               networkPorts, made));
    out = std::move(made);
    return QDError::eNoError;
}

}  // namespace comm::io::ffo
