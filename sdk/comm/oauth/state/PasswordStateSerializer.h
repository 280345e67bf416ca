// Writes the persisted state of a password authorizer with that authorizer's token address and
// normalised scope. Immutable, held by shared pointer by the authorizer's persist agent; any thread.
#pragma once

#include "comm/oauth/state/IAuthStateSerializer.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class PasswordStateSerializer : public IAuthStateSerializer {
public:
    PasswordStateSerializer(const QDString& tokenUri, const QDString& scope);

    // As serializePasswordState.
    QDResult serialize(const QDString& refreshToken, const AuthAccessInfo& accessInfo,
                       QDMemBlock& out) override;

private:
    const QDString tokenUri_;
    // Normalised.
    const QDString scope_;
};

}  // namespace comm::http::auth
