// Test helpers for exchanges with a proxy played by a ScriptedHttpPeer: a connect manager that
// connects to the peer (and again to it after a close), the proxy's answers, the authenticators of
// both schemes over cached credentials, and what a request head said. For test programs only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "peers/http/ScriptedHttpPeer.h"
#include "qdrt/codec/QDBase64.h"
#include "qdrt/crypto/testing/NtlmTestSupport.h"
#include "sockets/jhttp/testing/JHttpPeerExchange.h"
#include "sockets/jinet/auth/JBasicAuthenticator.h"
#include "sockets/jinet/auth/JQdNtlmAuthenticator.h"
#include "sockets/jinet/auth/testing/JAuthSessionTesting.h"
#include "sockets/jscheduler/JSocketConnectManager.h"

namespace sockets::jinet::testing {

// Base64 of "user:secret", the Basic credentials of the tests.
constexpr char kBasicCredentials[] = "Basic dXNlcjpzZWNyZXQ=";
// The NEGOTIATE message the NTLM session sends first, and how its AUTHENTICATE message begins.
constexpr char kNtlmNegotiate[] = "NTLM TlRMTVNTUAABAAAABYaIAAAAAAAgAAAAAAAAACAAAAA=";
constexpr char kNtlmAuthenticate[] = "NTLM TlRMTVNTUAADAAAA";

// The proxy's answer that opens a tunnel.
constexpr char kTunnelOpen[] = "HTTP/1.1 200 Connection established\r\n\r\n";

// A connection that answers each request with the next reply.
inline peers::PeerScript answers(const std::vector<std::string>& replies) {
    peers::PeerScript script;
    for (const std::string& reply : replies) {
        script.push_back(peers::PeerAction::awaitRequest());
        script.push_back(peers::PeerAction::send(reply));
    }
    return script;
}

// A manager whose sockets (in poll mode) connect to peer.
inline jscheduler::ISocketConnectManagerPtr peerManager(const peers::ScriptedHttpPeer& peer) {
    std::shared_ptr<jscheduler::ISocketConnectManager> manager;
    EXPECT_EQ(jscheduler::JSocketConnectManager::create(manager).getCode(), 2000u);
    static_cast<jscheduler::JSocketConnectManager&>(*manager).setSocketCreator(
        std::make_shared<jhttp::JPollModeSocketCreator>());
    manager->setTarget(std::make_shared<jhttp::JPeerAddressSource>(peer), peer.port());
    return manager;
}

// An NTLM challenge value: "NTLM " and a CHALLENGE message from "Server".
inline std::string ntlmChallenge() {
    kelcrypto::testing::ChallengeMessage message;
    message.targetName = kelcrypto::testing::utf16Le(u"Server");
    message.targetInfo = {0, 0, 0, 0};
    const QDMemBlock bytes = message.block();
    QDString encoded;
    EXPECT_EQ(QDBase64::encode(encoded, bytes.getData(), bytes.getSize(), 0).getCode(), 2000u);
    return std::string("NTLM ") + encoded.c_str();
}

// A 407 with the challenge fields, the other fields (each "Name: value") and the body bytes.
inline std::string proxyChallenge(const std::vector<std::string>& challenges,
                                  const std::vector<std::string>& fields = {"Content-Length: 0"},
                                  const std::string& body = "") {
    std::string answer = "HTTP/1.1 407 Proxy Authentication Required\r\n";
    for (const std::string& challenge : challenges) {
        answer += "Proxy-Authenticate: " + challenge + "\r\n";
    }
    for (const std::string& field : fields) {
        answer += field + "\r\n";
    }
    return answer + "\r\n" + body;
}

// An authenticator of the proxy at status 407 for challenge, over source.
template <class Authenticator>
JAuthFactoryBasePtr authenticatorOver(const char* challenge, const ICredentialsSourcePtr& source) {
    auto authenticator = std::make_shared<Authenticator>();
    authenticator->setTarget(kTestProxyId, challenge);
    authenticator->setCredentialsSource(source);
    authenticator->setStatus(407);
    return authenticator;
}

// The authenticators of both schemes over a store that holds the test credentials ("user",
// "secret", domain "Domain" for NTLM) under their keys.
inline JAuthFactoryBasePtr basicAuthenticator() {
    return authenticatorOver<JBasicAuthenticator>("Basic realm=\"corp\"",
                                                  storeWith("Basic", "corp", "user", "secret", ""));
}
inline JAuthFactoryBasePtr ntlmAuthenticator() {
    return authenticatorOver<JQdNtlmAuthenticator>("NTLM", storeWith("NTLM", "", "user", "secret", "Domain"));
}

// The "Proxy-Authorization" value of a request head; "-" when it has none.
inline std::string proxyAuthorizationOf(const std::string& head) {
    const std::string name = "\r\nProxy-Authorization: ";
    const size_t at = head.find(name);
    if (at == std::string::npos) {
        return "-";
    }
    const size_t begin = at + name.size();
    return head.substr(begin, head.find("\r\n", begin) - begin);
}

}  // namespace sockets::jinet::testing
