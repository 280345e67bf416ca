// The credentials-UI service (service 300): the proxy-credentials prompt an embedding product may
// install into a network instance. The instance presents it to the credentials store through a
// JCredUiAdapter. No service of this library is one. Called on the store's prompting threads.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jinet/auth/JCredentials.h"
#include "sockets/jinet/interface/IJInetService.h"

namespace sockets::jinet {

class ICredentialsUiService : public IJInetService {
public:
    // Asks the user for the credentials that the proxy at address ("host : port") asks for under
    // the scheme and realm (may be empty) and blocks until answered: 2000 with credentials and
    // *persist filled in, 2028 when the user cancelled, any other code for a failure. credentials
    // carries what the request already holds (user and domain).
    virtual QDResult showCredentialsRequest(const char* scheme, const char* realm, const char* address,
                                            JCredentials& credentials, bool* persist) = 0;
    // Closes the prompt being shown; called from another thread than the one blocked in it.
    virtual void cancelCredentialsRequest() = 0;
};

using ICredentialsUiServicePtr = std::shared_ptr<ICredentialsUiService>;

}  // namespace sockets::jinet
