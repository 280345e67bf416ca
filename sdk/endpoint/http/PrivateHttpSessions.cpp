#include "endpoint/http/PrivateHttpSessions.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace endpoint::http {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<comm::httpclient::IHttpClientSession>> sessions;  // guarded by mutex
};

Registry& registry() {
    // Never destroyed: a host's exit handler may still stop the library.
    static Registry* const sessions = new Registry;
    return *sessions;
}

}  // namespace

void PrivateHttpSessions::add(const comm::httpclient::IHttpClientSessionPtr& session) {
    Registry& known = registry();
    std::lock_guard<std::mutex> guard(known.mutex);
    // Sessions the host has let go are dropped here, so that the list grows only with live ones.
    known.sessions.erase(std::remove_if(known.sessions.begin(), known.sessions.end(),
                                        [](const auto& weak) { return weak.expired(); }),
                         known.sessions.end());
    known.sessions.push_back(session);
}

void PrivateHttpSessions::shutdownAll() {
    std::vector<std::weak_ptr<comm::httpclient::IHttpClientSession>> sessions;
    {
        Registry& known = registry();
        std::lock_guard<std::mutex> guard(known.mutex);
        sessions.swap(known.sessions);
    }
    for (const auto& weak : sessions) {
        if (const comm::httpclient::IHttpClientSessionPtr session = weak.lock()) {
            // Always 2000; a repeat of the session's own end later does nothing.
            static_cast<void>(session->shutdown());
        }
    }
}

}  // namespace endpoint::http
