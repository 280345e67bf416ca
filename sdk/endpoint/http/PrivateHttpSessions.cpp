/*
 * Keeps a process-wide weak list of the session layer's sessions behind public sessions. add lists
 * one only while the run it names goes on. shutdownAll empties the list in two passes, so every
 * session has begun its shutdown before any is shut down.
 */
#include "endpoint/http/PrivateHttpSessions.h"

#include <memory>
#include <vector>

#include "comm/http/HttpSession.h"
#include "comm/http/HttpSessionExternal.h"
#include "endpoint/sdk/api/RunNumber.h"
#include "qdrt/memory/QDWeakList.h"

namespace endpoint::http {

namespace {

QDWeakList<comm::http::HttpSession>& sessions() {
    // Never destroyed: a host's exit handler may still stop the library.
    static QDWeakList<comm::http::HttpSession>* const made = new QDWeakList<comm::http::HttpSession>;
    return *made;
}

}  // namespace

bool PrivateHttpSessions::add(const comm::http::IHttpSessionOpaquePtr& session, uint64_t run) {
    const auto runGoesOn = [run] { return sdk::api::RunNumber::current() == run; };
    const auto* const external = dynamic_cast<const comm::http::HttpSessionExternal*>(session.get());
    // For a handle that is not an HttpSessionExternal, nothing is listed and the answer is the run
    // check alone, so the caller still learns whether it must shut the session down itself.
    return external != nullptr ? sessions().addIf(external->getSession(), runGoesOn) : runGoesOn();
}

void PrivateHttpSessions::shutdownAll() {
    std::vector<std::shared_ptr<comm::http::HttpSession>> alive;
    // Each drained session is told to refuse work while the list hands it over, and a strong
    // pointer keeps it alive past the drain. Only then does the loop below shut any down, which is
    // what keeps one session from sending a queued request while another is shut down.
    sessions().drain([&alive](comm::http::HttpSession& session) {
        session.beginShutdown();
        alive.push_back(session.shared_from_this());
    });
    for (const std::shared_ptr<comm::http::HttpSession>& session : alive) {
        session->shutdown();
    }
}

}  // namespace endpoint::http
