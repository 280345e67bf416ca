#include "endpoint/http/PrivateHttpSessions.h"

#include "qdrt/memory/QDWeakList.h"

namespace endpoint::http {

namespace {

QDWeakList<comm::httpclient::IHttpClientSession>& sessions() {
    // Never destroyed: a host's exit handler may still stop the library.
    static QDWeakList<comm::httpclient::IHttpClientSession>* const made =
        new QDWeakList<comm::httpclient::IHttpClientSession>;
    return *made;
}

}  // namespace

void PrivateHttpSessions::add(const comm::httpclient::IHttpClientSessionPtr& session) {
    sessions().add(session);
}

void PrivateHttpSessions::shutdownAll() {
    sessions().drain([](comm::httpclient::IHttpClientSession& session) {
        // Always 2000; a repeat of the session's own end later does nothing.
        static_cast<void>(session.shutdown());
    });
}

}  // namespace endpoint::http
