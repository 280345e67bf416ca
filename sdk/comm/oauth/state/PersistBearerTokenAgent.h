// The persistable form of a bearer token agent: its scheme number and a secure copy of its access
// token. Immutable, held by shared pointer while a state is persisted; any thread.
#pragma once

#include <cstdint>

#include "comm/oauth/state/IPersistTokenAgent.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class PersistBearerTokenAgent : public IPersistTokenAgent {
public:
    PersistBearerTokenAgent(uint32_t scheme, const QDString& accessToken);

    uint32_t getScheme() override { return scheme_; }
    // The serialised bearer token into out, secure.
    QDResult serialize(QDMemBlock& out) override;

private:
    // 0 "Bearer", 1 "User".
    const uint32_t scheme_;
    // Secure.
    QDString accessToken_;
};

}  // namespace comm::http::auth
