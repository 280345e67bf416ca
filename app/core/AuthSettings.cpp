/*
 * Builds the OAuth addresses once, in the constructor, by joining the service settings with fixed
 * paths.
 */
#include "app/core/AuthSettings.h"

namespace app::core {

namespace {

constexpr char kAuthorizePath[] = "/oauth/v1.1/authorize";
constexpr char kTokenPath[] = "/oauth/v1.1/access_token";
constexpr char kRevokePath[] = "/oauth/v1.1/revoke";
constexpr char kSignedInPath[] = "/builds/calendarintegration/mac/PLV/SignedIn.html";

}  // namespace

// The API host is used as given, so a "host:port" setting puts that port into all three HTTPS
// addresses. The redirect is plain HTTP to the IPv4 loopback address on redirectPort.
AuthSettings::AuthSettings(const ServiceSettings& service, uint16_t redirectPort)
    : clientID_(service.clientID()),
      authGrantURI_("https://" + service.apiHost() + kAuthorizePath),
      authTokenURI_("https://" + service.apiHost() + kTokenPath),
      revokeURI_("https://" + service.apiHost() + kRevokePath),
      redirectURI_("http://127.0.0.1:" + std::to_string(redirectPort) + kSignedInPath) {}

}  // namespace app::core
