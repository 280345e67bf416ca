// The part every authenticator shares: the proxy it stands for, the challenge it answers, the
// credentials source its sessions take credentials from, and the status it answers. The creator
// makes it empty; the authentication provider gives it its source and the connection spec its
// target and status, after which it is only read.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/strings/QDString.h"
#include "sockets/jinet/auth/IAuthFactory.h"
#include "sockets/jinet/auth/ICredentialsSource.h"

namespace sockets::jinet {

class JAuthSessionBase;

class JAuthFactoryBase : public IAuthFactory {
public:
    // Whether value begins with scheme (strlen(scheme) characters compared without letter case): a
    // prefix test, so "NTLMSSP" begins with "NTLM". Every scheme test of the layer is this one.
    static bool beginsWithScheme(const QDString& value, const char* scheme);

    uint32_t getStatus() const override { return status_; }
    bool supportsChallenge(const QDString& value) const override;

    // proxyId: the proxy's identifier text ("%s : %hu"), the second half of the proxy key;
    // challenge: the whole challenge value, scheme word and parameters.
    void setTarget(const QDString& proxyId, const QDString& challenge);
    void setStatus(uint32_t status) { status_ = status; }
    void setCredentialsSource(const ICredentialsSourcePtr& source) { source_ = source; }

    const QDString& getProxyId() const { return proxyId_; }
    const QDString& getChallenge() const { return challenge_; }
    const ICredentialsSourcePtr& getCredentialsSource() const { return source_; }

protected:
    // session after init with the proxy and the challenge; empty, the refusal logged, when init
    // refuses them.
    IAuthSessionPtr initSession(const std::shared_ptr<JAuthSessionBase>& session) const;

private:
    QDString proxyId_;              // empty until set
    QDString challenge_;            // empty until set
    ICredentialsSourcePtr source_;  // empty until set
    uint32_t status_ = 0;           // 401 or 407; 0 until set
};

using JAuthFactoryBasePtr = std::shared_ptr<JAuthFactoryBase>;

}  // namespace sockets::jinet
