// The socket provider of one fast-failover channel address: wraps the provider that network
// instance 0 makes with its fast-failover creator (service 111), and turns its connect failures
// into one I/O error. Held by shared pointer by the channel and by the connect requests made for
// it; releasing the last reference releases the provider. Its connect blocks the calling thread
// (the connector's).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "comm/io/ffo/CFFOAddressSet.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/connect/ISimpleSocketProvider.h"
#include "sockets/jscheduler/JSocket.h"

namespace comm::io::ffo {

class JediProviderAdapter;
using JediProviderAdapterPtr = std::shared_ptr<JediProviderAdapter>;

class JediProviderAdapter {
public:
    explicit JediProviderAdapter(sockets::jinet::ISimpleSocketProviderPtr provider);

    // A new adapter for address (host name may be empty) and ports into out: 2000; the network
    // layer's failure otherwise (2018 without service 111 in instance 0, 2005 for no ports), out as
    // it was.
    static QDResult create(const QDString& address, const QDString& hostName, const TPortList& ports,
                           JediProviderAdapterPtr& out);
    // Connects through adapter within timeoutMs: 2000 with socket; any failure of the provider
    // (also a time-out, or cancel set by another thread) as 2010 "FFO provider failed to connect:
    // <code>". 2021 without an adapter.
    static QDResult connect(const JediProviderAdapterPtr& adapter, uint32_t timeoutMs,
                            sockets::jscheduler::JSocketPtr& socket, const std::atomic<bool>* cancel);
    // The bare provider of instance 0 for address, hostName and ports: 2000, or the network layer's
    // failure with out as it was.
    static QDResult createProvider(const QDString& address, const QDString& hostName, const TPortList& ports,
                                   sockets::jinet::ISimpleSocketProviderPtr& out);

private:
    const sockets::jinet::ISimpleSocketProviderPtr provider_;  // never empty
};

}  // namespace comm::io::ffo
