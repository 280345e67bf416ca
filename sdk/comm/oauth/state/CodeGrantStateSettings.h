// The configuration of a code-grant authorizer that its persisted state is written with and read
// under. A plain value, copied into the serializer and the deserializer of one authorizer.
#pragma once

#include <cstdint>

#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

struct CodeGrantStateSettings {
    QDString grantUri;
    QDString tokenUri;
    // As configured, never an out-of-band URN that the sign-in chose on its own.
    QDString redirectUri;
    // The public value, 0-2.
    uint32_t redirectMode;
    // Normalised.
    QDString scope;
};

}  // namespace comm::http::auth
