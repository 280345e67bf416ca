// The bridge between a code-grant flow and the host's browser (IHttpCodeGrantSource): builds the
// authorization address with a fresh state and hands it to the host together with a new
// CodeGrantConsumer, which watches every navigation for the redirect URI and reports the code or
// the failure found there to the flow's target. Immutable; held by shared pointer by its flow
// factory; any thread. Neither the address, the code nor the query is logged.
#pragma once

#include <memory>

#include "comm/oauth/flow/IHttpCodeGrantConsumer.h"
#include "comm/oauth/flow/IHttpCodeGrantSource.h"
#include "comm/oauth/flow/IOAuthCodeGrantSourceAdapter.h"
#include "comm/oauth/flow/IOAuthCodeGrantTarget.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class OAuthCodeGrantSourceAdapter : public IOAuthCodeGrantSourceAdapter,
                                    public std::enable_shared_from_this<OAuthCodeGrantSourceAdapter> {
public:
    // Hears the navigations of one sign-in. Held by the host; holds the flow's target. Any thread,
    // no lock: its members are fixed.
    class CodeGrantConsumer : public IHttpCodeGrantConsumer {
    public:
        // redirectUri is the address to watch for; state the one sent in the authorization address.
        CodeGrantConsumer(const QDString& redirectUri, const QDString& state,
                          IOAuthCodeGrantTargetPtr target);

        // An address that is not the redirect URI: continueNavigation true, nothing reported. The
        // redirect URI: continueNavigation false, and the target hears the code (when the state
        // matches) or a 2025 failure: "Missing query parameters in response", "Missing state in
        // response", "Invalid state in response", "Unrecognized error response" or the server's
        // "Authorization grant error: ..."; the query ends at the first "#". Always success.
        QDResult inspectNavigation(const QDString& address, bool& continueNavigation) override;
        // The target hears failure unchanged. Always success.
        QDResult grantAcquisitionFailure(const QDResult& failure) override;

    private:
        // address stays on the redirect URI's origin (scheme and host without case, exact port) and
        // its path and query begin with the redirect URI's (bytes), followed by nothing, "?" or "/?"
        // unless the redirect URI has a query of its own.
        bool matchesRedirectUri(const QDString& address) const;
        // The outcome of the redirect's query, reported to the target.
        void reportQuery(const QDString& query);

        const QDString _redirectUri;
        const QDString _state;
        const IOAuthCodeGrantTargetPtr _target;
    };

    // watchedRedirectUri, when not empty, is the address the consumers watch for in place of the
    // redirect URI that the address carries (the out-of-band modes).
    explicit OAuthCodeGrantSourceAdapter(IHttpCodeGrantSourcePtr hostSource,
                                         const QDString& watchedRedirectUri = QDString());

    // grantUri, "?" or "&" unless it ends in "?", and client_id, redirect_uri, response_type=code,
    // scope (when not empty) and a new state, percent-encoded in that order; the host shows it and
    // reports to a new consumer. The GUID's and the host's failures passed up.
    QDResult requestCodeGrant(const QDString& grantUri, const QDString& clientId, const QDString& redirectUri,
                              const QDString& scope, const IOAuthCodeGrantTargetPtr& target) override;

private:
    const IHttpCodeGrantSourcePtr _hostSource;
    const QDString _watchedRedirectUri;
};

}  // namespace comm::http::auth
