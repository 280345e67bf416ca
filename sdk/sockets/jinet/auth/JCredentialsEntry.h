// What the credentials store keeps per key, and what its prompt answers: the credentials and
// whether the user asked to remember them (only those are written to the settings).
#pragma once

#include <map>

#include "sockets/jinet/auth/JCredentials.h"
#include "sockets/jinet/auth/JCredentialsKey.h"

namespace sockets::jinet {

struct JCredentialsEntry {
    JCredentials credentials;
    bool persist = false;  // remembered: written to the settings with the other remembered entries
};

// The store's cache: one entry per key, in key order (the order of the persisted records).
using JCredentialsCache = std::map<JCredentialsKey, JCredentialsEntry>;

}  // namespace sockets::jinet
