// The application's proxy-credentials prompt. The credentials store shows it on a worker thread of
// its own, one prompt at a time; it may block for as long as the user needs.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/auth/JCredentials.h"
#include "sockets/jinet/auth/JCredentialsKey.h"

namespace sockets::jinet {

class ICredentialsUI {
public:
    virtual ~ICredentialsUI() = default;

    // Asks the user for the credentials that the party at address (its identifier text, "host :
    // port") asks for under realmKey (scheme and realm; the realm may be empty) and blocks until
    // answered: 2000 with credentials and *persist (the user's choice to remember them) filled in,
    // 2028 when the user cancelled, any other code for a failure (2024 counts as the request's
    // time-out). credentials comes pre-filled with what the store holds for the realm (user and
    // domain, never another party's password).
    virtual QDResult acquireCredentials(const JCredentialsKey& realmKey, const QDString& address,
                                        JCredentials& credentials, bool* persist) = 0;
    // Closes the prompt being shown; called from another thread than the one blocked in it.
    virtual void cancel() = 0;
};

using ICredentialsUIPtr = std::shared_ptr<ICredentialsUI>;

}  // namespace sockets::jinet
