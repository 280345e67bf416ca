// The OAuth settings the application gives the library: the client identifier and the service's
// authorisation, token and revocation addresses (HTTPS on the API host), and the address the sign-in
// pages redirect to, on the loopback receiver of the sign-in. Made once at start from the service
// settings and the receiver's port; an immutable value, safe on any thread.
#pragma once

#include <cstdint>
#include <string>

#include "app/core/ServiceSettings.h"

namespace app::core {

class AuthSettings {
public:
    AuthSettings(const ServiceSettings& service, uint16_t redirectPort);

    const std::string& clientID() const { return clientID_; }
    const std::string& authGrantURI() const { return authGrantURI_; }
    const std::string& authTokenURI() const { return authTokenURI_; }
    const std::string& revokeURI() const { return revokeURI_; }
    const std::string& redirectURI() const { return redirectURI_; }

private:
    std::string clientID_;
    std::string authGrantURI_;
    std::string authTokenURI_;
    std::string revokeURI_;
    std::string redirectURI_;
};

}  // namespace app::core
