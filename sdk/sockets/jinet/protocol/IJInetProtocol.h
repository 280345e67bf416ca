// A protocol object: what the connection core can carry (plain HTTP, HTTPS, JEDI, UDP), asked for
// the views through which discovery and connection logic use it. Each view is the same object seen
// through another interface, not owned by the caller. Protocol objects keep no changing state, so
// any thread may use them.
#pragma once

#include "sockets/jinet/protocol/ICandidateGenerator.h"
#include "sockets/jinet/protocol/IJInetProtocolAttributes.h"
#include "sockets/jinet/protocol/ISpecCompiler.h"
#include "sockets/jinet/protocol/ISpecRanker.h"

namespace sockets::jinet {

class IJInetProtocol : public IJInetProtocolAttributes {
public:
    // How the connection spec collector orders the candidates; never null.
    virtual ISpecRanker* getSpecRanker() = 0;
    // The compiler that turns a connection spec into the protocol's stage plan; never null.
    virtual ISpecCompiler* getSpecCompiler() = 0;
    // The detectors the detect processor tries for a target; never null.
    virtual ICandidateGenerator* getCandidateGenerator() = 0;
};

}  // namespace sockets::jinet
