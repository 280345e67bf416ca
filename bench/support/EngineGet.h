// One GET of the HTTP engine's test client as the benchmarks' engine clients run it: the client
// (jhttp's JHttpGetClient, over a socket it was opened on) fetches the path on the scheduler the
// benchmark's thread drives, and the answer must be a 200 with the expected body bytes. Header-only.
#pragma once

#include <cstdint>
#include <string>

#include "sockets/jhttp/testing/JHttpGetClient.h"
#include "sockets/jscheduler/JScheduler.h"

namespace qdbench {

// Empty when the GET of path answered 200 with expected body bytes; otherwise why not.
inline std::string engineGet(sockets::jhttp::JHttpGetClient& client,
                             sockets::jscheduler::JScheduler& scheduler, const char* path,
                             uint64_t expected) {
    constexpr uint32_t kOk = 200;
    if (!client.get(scheduler, path)) {
        return client.failure();
    }
    if (client.status() != kOk) {
        return "status " + std::to_string(client.status());
    }
    if (client.received() != expected) {
        return std::to_string(client.received()) + " of " + std::to_string(expected) + " body bytes";
    }
    return "";
}

}  // namespace qdbench
