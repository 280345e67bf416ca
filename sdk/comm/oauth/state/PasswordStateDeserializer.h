// Reads the persisted state of a password authorizer and accepts it only for that authorizer's
// normalised scope. Immutable, held by shared pointer while the authorizer is built.
#pragma once

#include <cstddef>
#include <cstdint>

#include "comm/oauth/state/IAuthStateDeserializer.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class PasswordStateDeserializer : public IAuthStateDeserializer {
public:
    PasswordStateDeserializer(const QDString& tokenUri, const QDString& scope);

    // As parseAndValidatePasswordState.
    QDResult deserialize(const uint8_t* data, size_t size, QDString& refreshToken,
                         AuthAccessInfo& accessInfo) override;

private:
    const QDString tokenUri_;
    // Normalised.
    const QDString scope_;
};

}  // namespace comm::http::auth
