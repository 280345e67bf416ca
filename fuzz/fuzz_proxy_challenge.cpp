// Arbitrary text as a proxy's challenge: the realm the connection spec takes from it and the one
// the Basic session takes are pieces of the challenge (or the session's "unspecified realm"), and
// the keys built from them name the scheme, the realm and the proxy and order consistently.
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/auth/JAuthFactoryBase.h"
#include "sockets/jinet/auth/JBasicAuthSession.h"
#include "sockets/jinet/auth/JCredentialsKey.h"
#include "sockets/jinet/connect/JSpecAuthHelpers.h"

using fuzz::check;
using sockets::jinet::extractRealm;
using sockets::jinet::JAuthFactoryBase;
using sockets::jinet::JBasicAuthSession;
using sockets::jinet::JCredentialsKey;
using sockets::jinet::JCredentialsKeyPair;
using sockets::jinet::makeCredentialsKeys;

namespace {

bool isPieceOf(const QDString& piece, const QDString& text) {
    return piece.isEmpty() == QDStatus::eYes || text.find(piece) != QDString::npos;
}

void checkKeys(const QDString& realm, const QDString& proxyId) {
    const JCredentialsKeyPair keys = makeCredentialsKeys("Basic", realm, proxyId);
    check(keys.realmKey.getScheme() == "Basic" && keys.proxyKey.getScheme() == "Basic",
          "a key lost its scheme");
    check(keys.realmKey.getQualifier() == realm, "the realm key does not name the realm");
    check(keys.proxyKey.getQualifier() == proxyId, "the proxy key does not name the proxy");
    const JCredentialsKey& a = keys.realmKey;
    const JCredentialsKey& b = keys.proxyKey;
    check((a < b) + (b < a) + (a == b) == 1, "two keys are not ordered exactly one way");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QDString challenge(std::string(reinterpret_cast<const char*>(data), size));

    const QDString specRealm = extractRealm(challenge);
    check(isPieceOf(specRealm, challenge), "the spec's realm is not a piece of the challenge");

    JBasicAuthSession session(nullptr);
    const QDResult parsed = session.init("proxy : 80", challenge);
    const bool basic = JAuthFactoryBase::beginsWithScheme(challenge, "Basic");
    check(parsed.getCode() == (basic ? 2000u : 2025u), "only a Basic challenge is taken");
    const QDString sessionRealm = session.getRealm();
    if (basic) {
        check(sessionRealm.isEmpty() == QDStatus::eNo, "a Basic challenge gave an empty realm");
        check(sessionRealm.find("\"") == QDString::npos, "a realm holds a double quote");
        check(sessionRealm == "unspecified realm" || isPieceOf(sessionRealm, challenge),
              "the session's realm is not a piece of the challenge");
    }
    checkKeys(specRealm, challenge);
    checkKeys(sessionRealm, "proxy : 80");
    return 0;
}
