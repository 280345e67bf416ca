// The OAuth client identifier that the authoriser factories hand to the OAuth layer: one process-wide
// value, empty at load, replaced by vantor::auth::setClientIdentity at any time. Guarded by its own
// lock, so a factory reads a whole value while the host sets another; an authoriser keeps the one it
// was made with. Any thread.
#pragma once

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace endpoint::auth {

class ClientIdentity {
public:
    ClientIdentity() = delete;

    // Replaces the identifier with clientId (UTF-8, not null); on failure the previous one stays.
    static QDResult set(const char* clientId);
    // A copy of the current identifier.
    static QDString get();
};

}  // namespace endpoint::auth
