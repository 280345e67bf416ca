// Reads the persisted state of a code-grant authorizer and accepts it only for that authorizer's
// normalised scope. Immutable, held by shared pointer while the authorizer is built.
#pragma once

#include <cstddef>
#include <cstdint>

#include "comm/oauth/state/CodeGrantStateSettings.h"
#include "comm/oauth/state/IAuthStateDeserializer.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class CodeGrantStateDeserializer : public IAuthStateDeserializer {
public:
    CodeGrantStateDeserializer(const QDString& grantUri, const QDString& tokenUri,
                               const QDString& redirectUri, uint32_t redirectMode, const QDString& scope);

    // As parseAndValidateCodeGrantState.
    QDResult deserialize(const uint8_t* data, size_t size, QDString& refreshToken,
                         AuthAccessInfo& accessInfo) override;

private:
    const CodeGrantStateSettings settings_;
};

}  // namespace comm::http::auth
