#include "endpoint/http/PrivateHttpSessions.h"

#include <memory>
#include <vector>

#include "comm/http/HttpSession.h"
#include "comm/http/HttpSessionExternal.h"
#include "qdrt/memory/QDWeakList.h"

namespace endpoint::http {

namespace {

QDWeakList<comm::http::HttpSession>& sessions() {
    // Never destroyed: a host's exit handler may still stop the library.
    static QDWeakList<comm::http::HttpSession>* const made = new QDWeakList<comm::http::HttpSession>;
    return *made;
}

}  // namespace

void PrivateHttpSessions::add(const comm::http::IHttpSessionOpaquePtr& session) {
    if (const auto* const external = dynamic_cast<const comm::http::HttpSessionExternal*>(session.get())) {
        sessions().add(external->getSession());
    }
}

void PrivateHttpSessions::shutdownAll() {
    std::vector<std::shared_ptr<comm::http::HttpSession>> alive;
    sessions().drain([&alive](comm::http::HttpSession& session) {
        session.beginShutdown();
        alive.push_back(session.shared_from_this());
    });
    for (const std::shared_ptr<comm::http::HttpSession>& session : alive) {
        session->shutdown();
    }
}

}  // namespace endpoint::http
