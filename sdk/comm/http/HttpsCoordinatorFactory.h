// A request host's maker of exchanges: it holds the host's connected socket and builds, per
// request, an HttpsIoCoordinator over it with the HTTP/1.1 policy of the session layer ("Host" from
// the request, "Connection: Keep-Alive", "User-Agent: Mozilla/4.0 (compatible)" unless the request
// has its own). A coordinator whose exchange completed on a connection kept for another is run
// again for the next request rather than made anew. Owned by its request host; the socket is
// shared with the host, which closes it. Scheduler thread only.
#pragma once

#include <memory>

#include "comm/http/IHttpsCoordinatorFactory.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/IHttpPolicy.h"
#include "sockets/jscheduler/JSocketSimpleManager.h"

namespace comm::http {

class HttpsIoCoordinator;

class HttpsCoordinatorFactory : public IHttpsCoordinatorFactory {
public:
    HttpsCoordinatorFactory();

    // Every coordinator made afterwards runs on socket.
    void setSocket(const sockets::jscheduler::JSocketPtr& socket) override;
    // A coordinator over a copy of request to host (its "Host" text, port included when not the
    // default), reporting to the two listeners; empty when it cannot be made.
    IHttpsCoordinatorPtr createCoordinator(sockets::jhttp::JHttpRequest& request, const QDString& host,
                                           sockets::jhttp::IHttpCoordListener* coordListener,
                                           sockets::jhttp::IHttpBodyListener* bodyListener) override;
    void keepLastForReuse() override;

private:
    const std::shared_ptr<sockets::jscheduler::JSocketSimpleManager> socketManager_;  // never empty
    // The coordinator made or run again last; held weakly, so that it lives only as long as the
    // host runs it unless it is kept for reuse.
    std::weak_ptr<HttpsIoCoordinator> last_;
    // The last coordinator, kept once its exchange completed on a connection kept for another; null
    // when none. Run again only when nothing else holds it: one still reporting its end holds
    // itself, and its run is over only once that report has returned.
    std::shared_ptr<HttpsIoCoordinator> spare_;
    // The policy last made, for policyHost_; null until the first coordinator. A policy never
    // changes once made, so the exchanges to one host share it instead of each making its own.
    sockets::jhttp::IHttpPolicyPtr policy_;
    QDString policyHost_;
};

}  // namespace comm::http
