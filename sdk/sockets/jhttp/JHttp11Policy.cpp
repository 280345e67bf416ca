#include "sockets/jhttp/JHttp11Policy.h"

#include <algorithm>

#include "sockets/jhttp/JHttpHeaderEditor.h"
#include "sockets/jhttp/JHttpRequest.h"

namespace sockets::jhttp {

namespace {

// A bare IPv6 address (two colons or more, no bracket in front) in brackets, as the "Host" field
// requires; a name or address with or without ":" and a port as it is.
QDString bracketIpv6Host(const char* host) {
    const QDString text(host);
    if (text.charAt(0) == '[' || std::count(text.c_str(), text.c_str() + text.getLength(), ':') < 2) {
        return text;
    }
    return "[" + text + "]";
}

}  // namespace

JHttp11Policy::JHttp11Policy(const char* host) : host_(bracketIpv6Host(host)) {}

void JHttp11Policy::applyTo(JHttpRequest& request) {
    // Made once: applied at every start, the names would otherwise be made and freed each time.
    static const QDString kHost("Host");
    static const QDString kConnection("Connection");
    static const QDString kProxyConnection("Proxy-Connection");
    static const QDString kAccept("Accept");
    static const QDString kUserAgent("User-Agent");
    request.setVersion("HTTP/1.1");
    JHttpHeaderEditor editor(request.getHeaders());
    editor.setHeader(kHost, host_);
    if (connection_.getLength() != 0) {
        editor.setHeader(kConnection, connection_);
    }
    if (proxyConnection_.getLength() != 0) {
        editor.setHeader(kProxyConnection, proxyConnection_);
    }
    if (accept_.getLength() != 0) {
        editor.addHeaderIfAbsent(kAccept, accept_);
    }
    if (userAgent_.getLength() != 0) {
        editor.addHeaderIfAbsent(kUserAgent, userAgent_);
    }
}

}  // namespace sockets::jhttp
