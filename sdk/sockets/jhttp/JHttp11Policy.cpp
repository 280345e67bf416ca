#include "sockets/jhttp/JHttp11Policy.h"

#include "sockets/jhttp/JHttpHeaderEditor.h"
#include "sockets/jhttp/JHttpRequest.h"
#include "sockets/jhttp/JHttpUtil.h"

namespace sockets::jhttp {

JHttp11Policy::JHttp11Policy(const char* host) : host_(JHttpUtil::bracketIpv6Host(QDString(host))) {}

void JHttp11Policy::applyTo(JHttpRequest& request) {
    request.setVersion("HTTP/1.1");
    JHttpHeaderEditor editor(request.getHeaders());
    editor.setHeader("Host", host_);
    if (connection_.getLength() != 0) {
        editor.setHeader("Connection", connection_);
    }
    if (proxyConnection_.getLength() != 0) {
        editor.setHeader("Proxy-Connection", proxyConnection_);
    }
    if (accept_.getLength() != 0) {
        editor.addHeaderIfAbsent("Accept", accept_);
    }
    if (userAgent_.getLength() != 0) {
        editor.addHeaderIfAbsent("User-Agent", userAgent_);
    }
}

}  // namespace sockets::jhttp
