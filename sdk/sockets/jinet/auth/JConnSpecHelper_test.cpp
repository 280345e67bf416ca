/*
 * Checks which stored entries JConnSpecHelper returns for a spec. Entries are put straight into a
 * fresh store through the test peer, then one lookup is made per case. Only the entry under the
 * proxy key should answer, that is, the scheme's key name with the proxy's "host : port" text.
 * Realm keys, the logon kind, transparent proxies and a missing provider or store give nothing. A
 * second test shows that credentials, once found, are kept.
 */
#include "sockets/jinet/auth/JConnSpecHelper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sockets/jinet/auth/JCredentialsStore.h"
#include "sockets/jinet/auth/testing/JCredentialsStoreTestPeer.h"
#include "sockets/jinet/auth/testing/JCredentialsTesting.h"

namespace sockets::jinet {
namespace {

using testing::makeEntry;

// A spec through the HTTP proxy "host" at port 8080 with the proxy authentication given.
JConnectionSpecPtr specFor(const char* host, uint32_t scheme, uint32_t kind, const char* challenge) {
    // The proxy key's qualifier for these specs is "host : 8080", as the stored keys below spell
    // it.
    const auto spec = std::make_shared<JConnectionSpec>();
    spec->type = eConnectionHttpProxy;
    spec->proxy.kind = eProxyHttp;
    spec->proxy.hostName = host;
    spec->proxy.port = 8080;
    spec->authInfo.status = 407;
    spec->authInfo.scheme = scheme;
    spec->authInfo.credentialKind = kind;
    spec->authInfo.challenge = challenge;
    return spec;
}

// The spec through a transparent proxy: no proxy of its own.
JConnectionSpecPtr transparent(JConnectionSpecPtr spec) {
    spec->type = eConnectionTransparentProxy;
    spec->proxy = JProxyDescriptor();
    return spec;
}

// Scheme numbers follow the case names: 1 Basic, 2 Digest, 3 NTLM. Credential kind 2 is user
// credentials and 1 the logon kind. Digest looks up under "Basic", and NTLM's realm key has an
// empty qualifier, which never answers even when filled.
TEST(JConnSpecHelper, FindsOnlyStoredUserCredentialsUnderTheProxyKey) {
    const struct {
        const char* name;
        std::vector<std::pair<JCredentialsKey, const char*>> stored;  // key and user
        JConnectionSpecPtr spec;
        const char* user;  // null: none found
    } cases[] = {
        {"the proxy key of a Basic spec",
         {{JCredentialsKey("Basic", "a.example : 8080"), "by-proxy"}},
         specFor("a.example", 1, 2, "Basic realm=\"corp\""),
         "by-proxy"},
        {"both keys stored: the proxy key's",
         {{JCredentialsKey("Basic", "a.example : 8080"), "by-proxy"},
          {JCredentialsKey("Basic", "corp"), "by-realm"}},
         specFor("a.example", 1, 2, "Basic realm=\"corp\""),
         "by-proxy"},
        // A realm names no proxy: what was stored under it answers nobody.
        {"another proxy naming a stored realm gets nothing",
         {{JCredentialsKey("Basic", "corp"), "by-realm"}},
         specFor("b.example", 1, 2, "Basic realm=corp"),
         nullptr},
        {"Digest is kept under the Basic name at its proxy",
         {{JCredentialsKey("Basic", "a.example : 8080"), "by-proxy"}},
         specFor("a.example", 2, 2, "Digest realm=\"corp\", nonce=\"1\""),
         "by-proxy"},
        {"an NTLM proxy never given credentials gets nothing from the empty realm",
         {{JCredentialsKey("NTLM", ""), "no-realm"}},
         specFor("a.example", 3, 2, "NTLM realm=\"corp\""),
         nullptr},
        {"NTLM at its proxy",
         {{JCredentialsKey("NTLM", "a.example : 8080"), "by-proxy"},
          {JCredentialsKey("Basic", "corp"), "basic"}},
         specFor("a.example", 3, 2, "NTLM"),
         "by-proxy"},
        {"NTLM at its proxy, not the empty realm another proxy's prompt filled",
         {{JCredentialsKey("NTLM", "a.example : 8080"), "by-proxy"},
          {JCredentialsKey("NTLM", ""), "other-proxy"}},
         specFor("a.example", 3, 2, "NTLM"),
         "by-proxy"},
        {"logon credentials are never looked up",
         {{JCredentialsKey("Basic", "corp"), "by-realm"},
          {JCredentialsKey("Basic", "a.example : 8080"), "proxy"}},
         specFor("a.example", 1, 1, "Basic realm=\"corp\""),
         nullptr},
        {"a transparent proxy is answered only after a prompt",
         {{JCredentialsKey("Basic", "<none> : 0"), "shared"}},
         transparent(specFor("a.example", 1, 2, "Basic realm=\"corp\"")),
         nullptr},
        {"nothing stored for this proxy or realm",
         {{JCredentialsKey("Basic", "other"), "other"}},
         specFor("a.example", 1, 2, "Basic realm=\"corp\""),
         nullptr},
    };
    // Each case gets its own provider and store, so no entry leaks from one case into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto auth = std::make_shared<JAuthProvider>();
        const auto store = std::make_shared<JCredentialsStore>();
        auth->setCredentialsStore(store);
        for (const auto& [key, user] : c.stored) {
            // Put straight into the cache, with no prompt involved.
            JCredentialsStoreTestPeer::put(*store, key, makeEntry(user, "pw", "dom", false));
        }
        JConnSpecHelper helper(c.spec);
        // The returned flag and hasCredentials must agree, and when nothing is found the user
        // stays empty.
        EXPECT_EQ(helper.acquireCredentials(auth), c.user != nullptr);
        EXPECT_EQ(helper.hasCredentials(), c.user != nullptr);
        EXPECT_STREQ(helper.getCredentials().getUser().c_str(), c.user != nullptr ? c.user : "");
        // Secure even when nothing was found, since a default JCredentials marks every text
        // secure.
        EXPECT_TRUE(helper.getCredentials().getPassword().isSecure());
        if (c.user != nullptr) {
            EXPECT_STREQ(helper.getCredentials().getPassword().c_str(), "pw");
            EXPECT_STREQ(helper.getCredentials().getDomain().c_str(), "dom");
        }
    }
}

// Without a provider, and then without a store, the lookup fails. Once an entry is found,
// invalidating it in the store changes nothing, because acquired_ makes later calls return at once
// with the kept user.
TEST(JConnSpecHelper, KeepsWhatItFoundAndNeedsAStore) {
    const auto auth = std::make_shared<JAuthProvider>();
    JConnSpecHelper helper(specFor("a.example", 1, 2, "Basic realm=\"corp\""));
    EXPECT_FALSE(helper.acquireCredentials(nullptr));
    EXPECT_FALSE(helper.acquireCredentials(auth));

    const auto store = std::make_shared<JCredentialsStore>();
    auth->setCredentialsStore(store);
    JCredentialsStoreTestPeer::put(*store, JCredentialsKey("Basic", "a.example : 8080"),
                                   makeEntry("ann", "pw", "", false));
    EXPECT_TRUE(helper.acquireCredentials(auth));
    // Removes the entry under the proxy key; the realm key is left not given.
    store->invalidateCredentials(JCredentialsKey("Basic", "a.example : 8080"), JCredentialsKey());
    EXPECT_TRUE(helper.acquireCredentials(auth));
    EXPECT_STREQ(helper.getCredentials().getUser().c_str(), "ann");
}

}  // namespace
}  // namespace sockets::jinet
