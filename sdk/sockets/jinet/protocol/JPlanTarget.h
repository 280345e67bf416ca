// What one connection attempt is to reach and how, as the plan builder reads it: the connection spec, the
// target address and its address switches, the TLS and ping wishes, the proxy's authenticator and
// listeners, and the submitters that take the stages. A plain record filled by the caller (the
// connect director or a detector) on its stack; it must outlive the builder. Shares the connection spec, the
// address, the identity, the submitters and the authenticator; points at the request, its handler
// and the response listener without owning them. Scheduler thread of the attempt only.
#pragma once

#include <memory>

#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/auth/IAuthFactory.h"
#include "sockets/jinet/connect/IStageSubmitter.h"
#include "sockets/jinet/connect/JConnectionSpec.h"

namespace sockets::jhttp {
class IHttpBodyListener;
class IHttpResponseListener;
struct JHttpRequestParams;
}  // namespace sockets::jhttp

namespace sockets::jinet {

struct JPlanTarget {
    bool tls = false;                      // a JEDI plan wraps its connection in TLS
    bool ping = false;                     // the protocol's ping test ends the plan
    bool byName = false;                   // connect the target by resolving its host name
    bool strict = false;                   // only the address source byName and useIpv6 name; never another
    bool useIpv6 = false;                  // IPv6 target addresses
    JAddressPtr address;                   // the target; never empty
    std::shared_ptr<QDMemBlock> serverId;  // for the TLS connector; may be empty
    // A plain HTTP request sent through an HTTP proxy instead of a ping; not owned, may be null.
    const jhttp::JHttpRequestParams* httpRequest = nullptr;
    // Hears that request's response head and body; not owned, may be null.
    jhttp::IHttpBodyListener* requestHandler = nullptr;
    // Told the responses of the proxy stages; not owned, may be null.
    jhttp::IHttpResponseListener* responseListener = nullptr;
    JConnectionSpecPtr spec;            // type, protocol, port, proxy; never empty
    IStageSubmitterPtr stageSubmitter;  // takes every ordinary stage; never empty
    IStageSubmitterPtr pingSubmitter;   // takes the ping stages when set
    IAuthFactoryPtr authenticator;      // for the challenge the connection spec already knows; may be empty
};

}  // namespace sockets::jinet
