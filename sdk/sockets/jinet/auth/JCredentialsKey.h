// The key of stored proxy credentials: the scheme's key name ("Basic" or "NTLM") and a qualifier,
// which is either the realm of a challenge (a realm key) or the proxy's identifier text "%s : %hu"
// (a proxy key). Keys order by scheme, then qualifier, byte-wise; a key is given when its scheme is
// not empty. A plain value; neither text is secret.
#pragma once

#include "qdrt/strings/QDString.h"

namespace sockets::jinet {

class JCredentialsKey {
public:
    // Not given: both texts empty.
    JCredentialsKey() = default;
    JCredentialsKey(const QDString& scheme, const QDString& qualifier)
        : scheme_(scheme), qualifier_(qualifier) {}

    const QDString& getScheme() const { return scheme_; }
    const QDString& getQualifier() const { return qualifier_; }
    // Whether the key takes part in a request: the second key of a request may be left out.
    bool isGiven() const { return scheme_.isEmpty() != QDStatus::eYes; }

    bool operator<(const JCredentialsKey& other) const;
    bool operator==(const JCredentialsKey& other) const;
    bool operator!=(const JCredentialsKey& other) const { return !(*this == other); }

private:
    QDString scheme_;     // "Basic" or "NTLM"; empty: not given
    QDString qualifier_;  // a realm (may be empty) or a proxy's identifier text
};

// The two keys of one request, asked proxy key first. Only the proxy key answers a challenge from
// the store: a realm is whatever a proxy claims, and names no proxy, so its key only pre-fills the
// prompt (user and domain) and is kept beside the proxy key's entry.
struct JCredentialsKeyPair {
    JCredentialsKey realmKey;  // (scheme, realm)
    JCredentialsKey proxyKey;  // (scheme, proxy identifier)
};

// The keys of a request for the scheme's key name, the challenge's realm and the proxy's
// identifier text; the one place that pairs them, for every requester.
JCredentialsKeyPair makeCredentialsKeys(const char* schemeKeyName, const QDString& realm,
                                        const QDString& proxyId);
// The realm key's qualifier for a challenge of the scheme's key name: the realm of a Basic or
// Digest challenge (extractRealm; empty when it names none), empty for every other scheme. Every
// requester takes it from here, so that a prompt's answer and a session's question meet.
QDString getCredentialsRealm(const char* schemeKeyName, const QDString& challenge);

}  // namespace sockets::jinet
