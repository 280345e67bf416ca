// What a binder remembers of the connection specs whose connection failed on one address in a way that
// another connection spec may cure (a failure that may come from name resolution): the binder asks the
// connection-spec provider again, and a provider that answers with a spec that connects the same way would
// otherwise have it connect and fail again and again until the time-out. So each way is tried once: the
// same way back ends the transaction with the failure it met.
//
// A plain object of its binder's scheduler thread.
#pragma once

#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/connect/JConnectionSpec.h"

namespace sockets::jinet {

class JConnectRetryGuard {
public:
    // The connection by spec failed with failure.
    void noteFailure(const JConnectionSpec& spec, const QDResult& failure);
    // When spec connects a way that failed before: the failure it met last; else null.
    const QDResult* findRepeatedFailure(const JConnectionSpec& spec) const;

private:
    struct Way {
        JConnectionSpec spec;  // the one that failed
        QDResult failure;      // its last
    };

    // Whether spec connects as failed does: the same type, protocol, port, address family and choice
    // between name and literal address, proxy and authentication info (the rank, detection flags and
    // source decide nothing about the connection).
    static bool goes(const JConnectionSpec& spec, const JConnectionSpec& failed);

    std::vector<Way> failed_;
};

}  // namespace sockets::jinet
