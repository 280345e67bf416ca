// The NTLM exchange over one proxy connection: the first request carries the NEGOTIATE message,
// the proxy's 407 brings the CHALLENGE, the second request carries the AUTHENTICATE message; a
// bare "NTLM" after it means the credentials were refused. Each message travels as "NTLM", a blank
// and its Base64. The state is the NTLM client, made from the credentials, and whether the one
// CHALLENGE of the exchange has been answered. No realm: the realm key's qualifier is empty.
#pragma once

#include <memory>

#include "qdrt/crypto/QDNtlmClient.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jinet/auth/JAuthSessionBase.h"

namespace sockets::jinet {

class JQdNtlmAuthSession : public JAuthSessionBase {
public:
    using JAuthSessionBase::JAuthSessionBase;

    // Nothing to read: 2000.
    QDResult parseChallenge(const QDString& challenge) override;
    const char* getSchemeName() const override;

    // "NTLM" followed by white space and the CHALLENGE in Base64: the AUTHENTICATE message. "NTLM"
    // alone (or with one character): the credentials were refused. Another scheme aborts; Base64
    // that does not decode fails with 4005; a second CHALLENGE fails with 4005 "NTLM session
    // error", since one exchange answers one CHALLENGE.
    void handleChallenge(const QDString& value) override;

private:
    // Makes the client and sends the NEGOTIATE message.
    void handleCredentialsAcquired(const JCredentials& credentials) override;
    // The client's next message for input (empty: NEGOTIATE) as the header value. Without a
    // client (a challenge before the credentials) nothing is reported.
    void sendNextMessage(const QDMemBlock& input);

    std::shared_ptr<kelcrypto::QDNtlmClient> client_;  // empty until the credentials came
    bool challengeAnswered_ = false;                   // the AUTHENTICATE message was made
};

}  // namespace sockets::jinet
