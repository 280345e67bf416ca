// Test access to the five host lists of an HttpsHostManager. For test programs only; on the
// manager's thread.
#pragma once

#include <utility>

#include "comm/http/HttpsHostManager.h"

namespace comm::http {

class HttpsHostManagerTestPeer {
public:
    // The list that holds host: "waiting", "connecting", "idle", "download", "exchange", or "-".
    static const char* listOf(const HttpsHostManager& manager, const IHttpsManagedHost* host) {
        const std::pair<const HttpsHostManager::THostList*, const char*> lists[] = {
            {&manager.waitingHosts_, "waiting"},
            {&manager.connectingHosts_, "connecting"},
            {&manager.idleHosts_, "idle"},
            {&manager.downloadHosts_, "download"},
            {&manager.exchangeHosts_, "exchange"}};
        for (const auto& list : lists) {
            for (const IHttpsManagedHostPtr& entry : *list.first) {
                if (entry.get() == host) {
                    return list.second;
                }
            }
        }
        return "-";
    }
};

}  // namespace comm::http
