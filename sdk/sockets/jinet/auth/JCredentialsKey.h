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

// The two keys of one request. Sessions look them up and keep them realm key first, proxy key
// second; a realm names no proxy, so a proxy that claims a realm already cached is answered with
// that realm's credentials.
struct JCredentialsKeyPair {
    JCredentialsKey realmKey;  // (scheme, realm)
    JCredentialsKey proxyKey;  // (scheme, proxy identifier)
};

// The keys of a request for the scheme's key name, the challenge's realm and the proxy's
// identifier text; the one place that pairs them, for every requester.
JCredentialsKeyPair makeCredentialsKeys(const char* schemeKeyName, const QDString& realm,
                                        const QDString& proxyId);

}  // namespace sockets::jinet
