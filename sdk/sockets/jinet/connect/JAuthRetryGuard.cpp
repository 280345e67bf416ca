/*
 * Records, for each refused combination of connection type, proxy and authentication info, the
 * last refusal and whether user credentials were in the store at that moment. A later spec that
 * matches a recorded way counts as a repeat unless credentials have appeared since. noteRefusal
 * finds or appends the way and refreshes it, and findRepeatedRefusal compares it with the store as
 * it is now.
 */
#include "sockets/jinet/connect/JAuthRetryGuard.h"

#include <algorithm>

#include "sockets/jinet/auth/JAuthProvider.h"
#include "sockets/jinet/auth/JCredentialsKey.h"
#include "sockets/jinet/connect/JSpecAuthHelpers.h"
#include "sockets/jinet/connect/JSpecEnums.h"
#include "sockets/jinet/connect/JSpecNames.h"

namespace sockets::jinet {

// All three fields must be equal; the party id is not compared, so the same way toward another
// target shares one entry.
bool JAuthRetryGuard::goes(const JConnectionSpec& spec, const Way& way) {
    return spec.type == way.type && spec.proxy == way.proxy && spec.authInfo == way.authInfo;
}

void JAuthRetryGuard::noteRefusal(const JConnectionSpec& spec, const JAddress* target,
                                  const QDResult& failure) {
    auto way =
        std::find_if(refused_.begin(), refused_.end(), [&](const Way& each) { return goes(spec, each); });
    if (way == refused_.end()) {
        Way added;
        added.type = spec.type;
        added.proxy = spec.proxy;
        added.authInfo = spec.authInfo;
        // Entries are only appended, never removed, so each distinct refused way stays for the
        // guard's lifetime.
        way = refused_.insert(refused_.end(), added);
    }
    // The party id is set before hasCredentials runs, because the store's lookup keys are built
    // from it.
    way->partyId = getCredentialsPartyId(spec, target);
    way->credentials = hasCredentials(*way);
    way->refusal = failure;
}

const QDResult* JAuthRetryGuard::findRepeatedRefusal(const JConnectionSpec& spec) const {
    const auto way =
        std::find_if(refused_.begin(), refused_.end(), [&](const Way& each) { return goes(spec, each); });
    // A retry is allowed only when credentials were absent at the refusal and are present now.
    // Example: refused without credentials, then the user enters some: stored false, now true, so
    // null comes back. After a second refusal the stored flag is true, so the refusal comes back
    // even though credentials are at hand.
    if (way == refused_.end() || (!way->credentials && hasCredentials(*way))) {
        return nullptr;
    }
    // This points into the vector, so a later noteRefusal that appends may invalidate it.
    return &way->refusal;
}

bool JAuthRetryGuard::hasCredentials(const Way& way) const {
    const JAuthInfo& authInfo = way.authInfo;
    // Only proxy-status info that asks for user credentials counts; a missing provider or store
    // yields false.
    if (authInfo.status != eAuthStatusProxy || authInfo.credentialKind != eCredentialUser ||
        provider_ == nullptr || provider_->getCredentialsStore() == nullptr) {
        return false;
    }
    const char* scheme = getAuthFactoryName(authInfo.scheme);
    const JCredentialsKeyPair keys =
        makeCredentialsKeys(scheme, getCredentialsRealm(scheme, authInfo.challenge), way.partyId);
    return provider_->getCredentialsStore()->hasCredentials(keys.proxyKey, keys.realmKey);
}

}  // namespace sockets::jinet
