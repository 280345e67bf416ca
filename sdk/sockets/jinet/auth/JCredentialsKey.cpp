/*
 * Orders and compares credentials keys, and builds a request's realm key and proxy key from one
 * scheme key name.
 */
#include "sockets/jinet/auth/JCredentialsKey.h"

#include <cstring>

#include "sockets/jinet/connect/JSpecAuthHelpers.h"

namespace sockets::jinet {

// The scheme decides first, and qualifiers are compared only for equal schemes, so every "Basic"
// key sorts before every "NTLM" key.
bool JCredentialsKey::operator<(const JCredentialsKey& other) const {
    const int scheme = scheme_.compare(other.scheme_.c_str());
    if (scheme != 0) {
        return scheme < 0;
    }
    return qualifier_.compare(other.qualifier_.c_str()) < 0;
}

bool JCredentialsKey::operator==(const JCredentialsKey& other) const {
    return scheme_ == other.scheme_ && qualifier_ == other.qualifier_;
}

JCredentialsKeyPair makeCredentialsKeys(const char* schemeKeyName, const QDString& realm,
                                        const QDString& proxyId) {
    return {JCredentialsKey(schemeKeyName, realm), JCredentialsKey(schemeKeyName, proxyId)};
}

QDString getCredentialsRealm(const char* schemeKeyName, const QDString& challenge) {
    // Exact, case-sensitive names: only "Basic" and "Digest" challenges yield a realm.
    const bool realmScheme =
        std::strcmp(schemeKeyName, "Basic") == 0 || std::strcmp(schemeKeyName, "Digest") == 0;
    return realmScheme ? extractRealm(challenge) : QDString();
}

}  // namespace sockets::jinet
