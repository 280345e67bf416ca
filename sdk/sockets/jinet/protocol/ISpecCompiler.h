// The compiler of a protocol object: turns the connection spec of a plan's target into the
// connector stages that reach the server over it, through the plan builder. Runs on the caller's
// scheduler thread; the builder and its target belong to the caller.
#pragma once

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/protocol/IJInetProtocolAttributes.h"

namespace sockets::jinet {

class JPlanBuilder;

class ISpecCompiler : public IJInetProtocolAttributes {
public:
    // Adds the plan's stages: 2000, or 4002 "no connection to host" for a connection type the
    // protocol has no plan for (nothing is added then). A stage that cannot be made is logged by
    // the builder and does not change the result.
    virtual QDResult compileSpec(const JPlanBuilder& builder) = 0;
};

}  // namespace sockets::jinet
