// The OAuth client identity, the authoriser factories and the persisted-state type for hosts of the
// object binding, over the factories of <vantor/auth/Auth.h>. Each call that takes error empties it
// first; a failure puts the error object of its public code there and answers null or -1. A missing text
// counts as an empty one (so a missing address is refused with 2005 and a missing scope sends none), a
// missing or empty authData as no persisted state. Any thread.
#pragma once

#include <stdint.h>

#include <vantor/Export.h>
#include <vantor/objc/Error.h>
#include <vantor/objc/VTRAuthCodeGrantAuthorizer.h>
#include <vantor/objc/VTRAuthCodeGrantSource.h>
#include <vantor/objc/VTRAuthCredentialsAuthorizer.h>
#include <vantor/objc/VTRAuthCredentialsSource.h>
#include <vantor/objc/VTRHttpSession.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantor {
namespace objc {

class VTRAuth {
public:
    VTRAuth() = delete;

    // The OAuth client identifier that authorisers made from now on present; none changes nothing.
    VANTOR_EXPORT static void setClientIdentity(const std::optional<std::string>& clientId);
    // A password-grant authoriser over httpSession asking source for credentials; 2005 without session or
    // source.
    VANTOR_EXPORT static std::shared_ptr<VTRAuthCredentialsAuthorizer> httpAuthorizerWithCredentialsSource(
        const std::shared_ptr<VTRAuthCredentialsSource>& source,
        const std::shared_ptr<VTRHttpSession>& httpSession, const std::optional<std::string>& tokenUri,
        const std::optional<std::string>& revokeUri, const std::optional<std::string>& scope,
        const std::optional<std::vector<uint8_t>>& authData, std::shared_ptr<Error>* error);
    // An authorisation-code authoriser signing in through source's browser; redirectMode 0 normal, 1 and 2
    // out of band, any other value 2005.
    VANTOR_EXPORT static std::shared_ptr<VTRAuthCodeGrantAuthorizer> httpAuthorizerWithCodeGrantSource(
        const std::shared_ptr<VTRAuthCodeGrantSource>& source,
        const std::shared_ptr<VTRHttpSession>& httpSession, const std::optional<std::string>& grantUri,
        const std::optional<std::string>& tokenUri, const std::optional<std::string>& revokeUri,
        const std::optional<std::string>& redirectUri, int64_t redirectMode,
        const std::optional<std::string>& scope, const std::optional<std::vector<uint8_t>>& authData,
        std::shared_ptr<Error>* error);
    // An authoriser that exchanges authCode, obtained already, for its tokens on its first request.
    VANTOR_EXPORT static std::shared_ptr<VTRAuthCodeGrantAuthorizer> httpAuthorizerWithAuthCode(
        const std::optional<std::string>& authCode, const std::shared_ptr<VTRHttpSession>& httpSession,
        const std::optional<std::string>& grantUri, const std::optional<std::string>& tokenUri,
        const std::optional<std::string>& revokeUri, const std::optional<std::string>& redirectUri,
        int64_t redirectMode, const std::optional<std::string>& scope, std::shared_ptr<Error>* error);
    // 0 for a password-grant state, 1 for an authorisation-code state, -1 on failure (2005 for no data).
    VANTOR_EXPORT static int64_t getPersistentStateType(const std::optional<std::vector<uint8_t>>& authData,
                                                        std::shared_ptr<Error>* error);
};

}  // namespace objc
}  // namespace vantor
