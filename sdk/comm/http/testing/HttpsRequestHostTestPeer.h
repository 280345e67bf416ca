// Test access to an HttpsRequestHost's connection and bandwidth stream. For test programs only.
#pragma once

#include "comm/http/HttpsRequestHost.h"

namespace comm::http {

class HttpsRequestHostTestPeer {
public:
    // Empty before connected and once dropped.
    static const sockets::jscheduler::JSocketPtr& socket(const HttpsRequestHost& host) {
        return host.socket_;
    }
    // Empty without a bandwidth stream factory.
    static const IHttpBandwidthStreamPtr& bandwidthStream(const HttpsRequestHost& host) {
        return host.bandwidthStream_;
    }
};

}  // namespace comm::http
