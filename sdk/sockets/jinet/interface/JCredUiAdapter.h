// The credentials-UI service (300) as the credentials store's prompt: the store sees an
// ICredentialsUI and each call goes to the service. Holds the service shared; made by the instance
// when both 300 and the authentication provider (402) are installed.
#pragma once

#include <utility>

#include "sockets/jinet/auth/ICredentialsUI.h"
#include "sockets/jinet/interface/ICredentialsUiService.h"

namespace sockets::jinet {

class JCredUiAdapter : public ICredentialsUI {
public:
    // service is never empty.
    explicit JCredUiAdapter(ICredentialsUiServicePtr service) : service_(std::move(service)) {}

    // The service's answer to the request for the key's scheme and realm texts and the address.
    QDResult acquireCredentials(const JCredentialsKey& realmKey, const QDString& address,
                                JCredentials& credentials, bool* persist) override;
    void cancel() override;

private:
    const ICredentialsUiServicePtr service_;  // service 300; never empty
};

}  // namespace sockets::jinet
