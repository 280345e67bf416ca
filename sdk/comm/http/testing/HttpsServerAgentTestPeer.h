// Test access to what an HttpsServerAgent was made with. For test programs only.
#pragma once

#include "comm/http/HttpsServerAgent.h"

namespace comm::http {

class HttpsServerAgentTestPeer {
public:
    static const sockets::jinet::IHttpsSocketProviderPtr& socketProvider(const HttpsServerAgent& agent) {
        return agent.provider_;
    }
    static const sockets::jinet::IJInetLinkConnectMonitorPtr& linkMonitor(const HttpsServerAgent& agent) {
        return agent.linkMonitor_;
    }
    static int32_t schedulerId(const HttpsServerAgent& agent) { return agent.schedulerId_; }
    static const IHttpsManagedHostFactoryPtr& hostFactory(const HttpsServerAgent& agent) {
        return agent.hostFactory_;
    }
};

}  // namespace comm::http
