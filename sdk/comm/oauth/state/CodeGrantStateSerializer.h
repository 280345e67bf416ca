// Writes the persisted state of a code-grant authorizer with that authorizer's addresses, redirect
// mode and normalised scope. Immutable, held by shared pointer by the authorizer's persist agent;
// any thread.
#pragma once

#include <cstdint>

#include "comm/oauth/state/CodeGrantStateSettings.h"
#include "comm/oauth/state/IAuthStateSerializer.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class CodeGrantStateSerializer : public IAuthStateSerializer {
public:
    CodeGrantStateSerializer(const QDString& grantUri, const QDString& tokenUri, const QDString& redirectUri,
                             uint32_t redirectMode, const QDString& scope);

    // As serializeCodeGrantState.
    QDResult serialize(const QDString& refreshToken, const AuthAccessInfo& accessInfo,
                       QDMemBlock& out) override;

private:
    const CodeGrantStateSettings settings_;
};

}  // namespace comm::http::auth
