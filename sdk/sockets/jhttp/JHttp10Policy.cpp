/*
 * Stamps only the version on a request; its header fields are left untouched.
 */
#include "sockets/jhttp/JHttp10Policy.h"

#include "sockets/jhttp/JHttpRequest.h"

namespace sockets::jhttp {

void JHttp10Policy::applyTo(JHttpRequest& request) {
    request.setVersion("HTTP/1.0");
}

}  // namespace sockets::jhttp
