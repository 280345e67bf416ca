// The base of the protocol objects: the protocol's number and name, set once by the concrete
// class, and the connection plans that HTTPS and JEDI share. Immutable after construction; any
// thread.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/protocol/IJInetProtocol.h"
#include "sockets/jinet/protocol/ISpecCompiler.h"

namespace sockets::jinet {

class JInetProtocolBase : public IJInetProtocol, public ISpecCompiler {
public:
    // id: an EJInetProtocol value; name: a static text.
    JInetProtocolBase(uint32_t id, const char* name) : id_(id), name_(name) {}
    JInetProtocolBase(const JInetProtocolBase&) = delete;
    JInetProtocolBase& operator=(const JInetProtocolBase&) = delete;

    uint32_t getProtocolId() const override { return id_; }
    const char* getProtocolName() const override { return name_; }
    ISpecCompiler* getSpecCompiler() override { return this; }

protected:
    // 4002 "no connection to host": the spec's connection type has no plan for the protocol.
    static QDResult noPlan();
    // The connection to the server that HTTPS and JEDI share: direct (types 1 and 32), the CONNECT
    // tunnel through an HTTP proxy (2), SOCKS (4) or a transparent proxy (8), the proxy stages with
    // the target's authenticator and response listener. False, nothing added, for another type.
    static bool buildTunnelPlan(const JPlanBuilder& builder);

private:
    const uint32_t id_;
    const char* const name_;
};

}  // namespace sockets::jinet
