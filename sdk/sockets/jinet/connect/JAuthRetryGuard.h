// What a binder remembers of the ways to its target that a proxy refused: a way is a connection spec's
// connection type, proxy and authentication info. A binder re-acquires after an authentication failure so
// that the connection-spec provider may find another way; a provider that answers with the way just refused
// would otherwise have it ask the proxy again and again. So each way is tried once, and again only when
// user credentials for it have come since its refusal (the user typed new ones at a prompt), which only
// the user can repeat.
//
// A plain object of its binder's scheduler thread; reads the credentials store of the authentication
// provider it is given.
#pragma once

#include <memory>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/JAuthInfo.h"
#include "sockets/jinet/connect/JConnectionSpec.h"
#include "sockets/jinet/connect/JProxyDescriptor.h"

namespace sockets::jinet {

class JAuthProvider;

class JAuthRetryGuard {
public:
    // Where user credentials are looked up; empty: none are ever at hand.
    void setAuthProvider(const std::shared_ptr<JAuthProvider>& provider) { provider_ = provider; }

    // The proxy refused the connection by spec to target with failure.
    void noteRefusal(const JConnectionSpec& spec, const JAddress* target, const QDResult& failure);
    // When spec goes a refused way for which no user credentials have come since: the refusal it met
    // last; else null.
    const QDResult* findRepeatedRefusal(const JConnectionSpec& spec) const;

private:
    struct Way {
        uint32_t type = 0;
        JProxyDescriptor proxy;
        JAuthInfo authInfo;
        QDString partyId;          // whose credentials answer the proxy (getCredentialsPartyId)
        bool credentials = false;  // user credentials for it were at hand at its last refusal
        QDResult refusal;          // its last
    };

    // Whether spec goes way.
    static bool goes(const JConnectionSpec& spec, const Way& way);
    // Whether the credentials store holds user credentials for way's proxy.
    bool hasCredentials(const Way& way) const;

    std::shared_ptr<JAuthProvider> provider_;
    std::vector<Way> refused_;
};

}  // namespace sockets::jinet
