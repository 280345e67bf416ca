// The strict OAuth authorization server (peers/oauth/strict_oauth_server.py, oauthlib under Debian's
// /usr/bin/python3) as a test peer: authorization (kAuthorizePath), token ("/token") and revocation
// ("/revoke") endpoints and bearer-protected resources ("/api/...") over TLS on 127.0.0.1 with the
// test leaf for "server.test" or one the test chooses, resource listeners on further loopback addresses
// at the same port when asked for, a second TLS port that "/api/redirect" points to, and a plain-HTTP
// control port. Every code and token it issues holds kMarker. It knows one client, kClientId with an empty
// secret and the registered redirect URI kRedirectUri, and one user, kUser with kPassword, who consents at
// once. Out-of-band redirects land on the server's own page kOobPath. The control port is driven with plain
// sockets here, never with the library under test. The certificate files live in a temporary folder of its
// own; the server is stopped and the folder removed when the object goes. Test code only; one owning thread.
//
//     qdtest::OAuthServerProcess server;
//     ASSERT_TRUE(server.start()) << server.process().output();
//     ASSERT_TRUE(server.control("POST", "/config", R"({"rotate": true})"));
//     ... https://server.test:<server.tokenPort()>/token ...
//     std::string log;
//     ASSERT_TRUE(server.control("GET", "/log", "", &log));
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace qdtest {

class TestCertificate;

class OAuthServerProcess {
public:
    static constexpr char kClientId[] = "palvo-test";
    static constexpr char kUser[] = "user";
    static constexpr char kPassword[] = "secret word";
    static constexpr char kRedirectUri[] = "https://app.test/signed-in";
    static constexpr char kAuthorizePath[] = "/authorize";
    static constexpr char kOobPath[] = "/oauth/oob";
    static constexpr char kMarker[] = "qdmark";

    OAuthServerProcess() = default;
    // Stops the server and removes its folder.
    ~OAuthServerProcess();
    OAuthServerProcess(const OAuthServerProcess&) = delete;
    OAuthServerProcess& operator=(const OAuthServerProcess&) = delete;

    // A resource listener: "/api/..." on a further loopback address at the token port, over the
    // same tokens, its log entries naming it.
    struct ResourceListener {
        std::string address;  // "127.0.0.2", ...
        std::string name;     // in the log and for "/kill"; never "token"
    };

    // Writes the certificate chain and key, starts the server and waits until both ports listen.
    // False when it does not (its output then says why, such as a missing python3-oauthlib) or when
    // it runs already. The server presents leaf (issued by the test chain's intermediate, with the
    // chain's leaf key) when given, else the chain's leaf for "server.test". The token port is a free
    // one, or tokenPort when not 0 (a fixed port: hold a FixedPortLock).
    bool start(const TestCertificate* leaf = nullptr, const std::vector<ResourceListener>& resources = {},
               uint16_t tokenPort = 0);
    // The TLS port of the two endpoints and the plain control port; 0 before a successful start.
    uint16_t tokenPort() const { return _tokenPort; }
    uint16_t controlPort() const { return _controlPort; }
    // The TLS port that "/api/redirect" sends to; 0 before a successful start.
    uint16_t redirectPort() const { return _redirectPort; }
    // Sends one control command (see the script's opening for the commands and their JSON) and puts
    // the answer's body into reply when given. False when the exchange fails or the answer is not 200.
    bool control(const std::string& method, const std::string& path, const std::string& body,
                 std::string* reply = nullptr) const;
    // The server program, to read its output.
    ChildProcess& process() { return _process; }

private:
    ChildProcess _process;
    std::string _folder;         // the temporary folder; empty when none
    uint16_t _tokenPort = 0;     // 0 until started
    uint16_t _controlPort = 0;   // 0 until started
    uint16_t _redirectPort = 0;  // 0 until started
};

}  // namespace qdtest
