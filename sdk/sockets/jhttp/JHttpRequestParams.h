// The parameters of an HTTP request that a caller hands to an exchange it does not run itself (the
// plain-HTTP proxy stage, a connection plan's target): method, request target, version, header
// fields and an optional body source. A plain value; copies share the body source.
#pragma once

#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpHeaderList.h"
#include "sockets/jhttp/JHttpRequest.h"
#include "sockets/jscheduler/IAsyncSourceReader.h"

namespace sockets::jhttp {

struct JHttpRequestParams {
    QDString method;   // empty: the exchange sends "GET"
    QDString uri;      // the request target
    QDString version;  // empty: the exchange's policy sets it
    JHttpHeaderList headers;
    jscheduler::IAsyncSourceReaderPtr bodyReader;  // shared; empty: no body

    // Replaces request's method, target, version, fields and body source with these.
    void copyTo(JHttpRequest& request) const {
        request.setMethod(method.c_str());
        request.setUri(uri.c_str());
        request.setVersion(version.c_str());
        request.getHeaders() = headers;
        request.setBodyReader(bodyReader);
    }
};

}  // namespace sockets::jhttp
