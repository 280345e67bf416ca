/*
 * Records the authentication challenge an HTTP response carries in a spec's extra data, choosing
 * by the response's status code.
 */
#include "sockets/jinet/connect/JSpecExtra.h"

#include "sockets/jhttp/JHttpHeaderInterpreter.h"
#include "sockets/jhttp/JHttpResponse.h"
#include "sockets/jinet/connect/JSpecEnums.h"

namespace sockets::jinet {

void JSpecExtra::assignFromResponse(const jhttp::JHttpResponse& response) {
    const jhttp::JHttpHeaderInterpreter headers(response.getHeaders());
    // Only the proxy and server challenge statuses keep header values. Any other status resets
    // both the status and the challenges, so a later answer erases an earlier challenge.
    switch (response.getStatusCode()) {
        case eAuthStatusProxy:
            status = eAuthStatusProxy;
            headers.getHeaderValues("Proxy-Authenticate", challenges);
            break;
        case eAuthStatusServer:
            status = eAuthStatusServer;
            headers.getHeaderValues("WWW-Authenticate", challenges);
            break;
        default:
            status = eAuthStatusNone;
            challenges.clear();
            break;
    }
}

}  // namespace sockets::jinet
