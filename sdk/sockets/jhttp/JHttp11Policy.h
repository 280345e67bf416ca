// The HTTP/1.1 policy: sets the version, always a "Host" field, and the "Connection",
// "Proxy-Connection", "Accept" and "User-Agent" fields it has values for. A field already on the
// request keeps its position; new ones are appended in that order.
#pragma once

#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/IHttpPolicy.h"

namespace sockets::jhttp {

class JHttp11Policy : public IHttpPolicy {
public:
    // The "Host" value: a host name, an address, either with ":" and a port. A bare IPv6 address
    // is sent in brackets, as the field requires.
    explicit JHttp11Policy(const char* host);

    // Each sets the value of its field; a null or empty text clears it, so the field is not sent.
    void setAccept(const char* accept) { accept_ = QDString(accept); }
    void setConnection(const char* connection) { connection_ = QDString(connection); }
    void setProxyConnection(const char* proxyConnection) { proxyConnection_ = QDString(proxyConnection); }
    void setUserAgent(const char* userAgent) { userAgent_ = QDString(userAgent); }

    // Version "HTTP/1.1"; "Host" set, also when empty; "Connection" and "Proxy-Connection" set
    // (overwriting the caller's) when they have values; "Accept" and "User-Agent" added only when
    // they have values and the request has no such field of its own.
    void applyTo(JHttpRequest& request) override;

private:
    // "Host" value, sent even when empty.
    QDString host_;
    // The optional values below are not sent while empty.
    QDString accept_;
    QDString connection_;
    QDString proxyConnection_;
    QDString userAgent_;
};

}  // namespace sockets::jhttp
