#include "comm/http/HttpsCoordinatorFactory.h"

#include "comm/http/HttpsIoCoordinator.h"
#include "sockets/jhttp/JHttp11Policy.h"

namespace comm::http {

namespace {

constexpr char kConnection[] = "Keep-Alive";
constexpr char kUserAgent[] = "Mozilla/4.0 (compatible)";

}  // namespace

HttpsCoordinatorFactory::HttpsCoordinatorFactory()
    : socketManager_(std::make_shared<sockets::jscheduler::JSocketSimpleManager>()) {}

void HttpsCoordinatorFactory::setSocket(const sockets::jscheduler::JSocketPtr& socket) {
    // A kept coordinator's response still points at the old connection.
    spare_.reset();
    socketManager_->setSocket(socket);
}

IHttpsCoordinatorPtr HttpsCoordinatorFactory::createCoordinator(
    sockets::jhttp::JHttpRequest& request, const QDString& host,
    sockets::jhttp::IHttpCoordListener* coordListener, sockets::jhttp::IHttpBodyListener* bodyListener) {
    std::shared_ptr<HttpsIoCoordinator> coordinator;
    if (spare_ != nullptr && spare_.use_count() == 1) {
        coordinator = std::move(spare_);
        // The host judged the connection when it kept the coordinator, and its idle watch would have
        // ended it had anything arrived since: the last response lets go of it, as a new coordinator
        // would hold none, so that the run does not ask the socket again.
        coordinator->reset();
    } else {
        spare_.reset();
        sockets::jhttp::JSimpleHttpDataCoordinatorPtr made;
        // The caller reports an empty coordinator as the request's failure.
        if (sockets::jhttp::JSimpleHttpDataCoordinator::createFinal<HttpsIoCoordinator>(made)
                ._isQDResultError()) {
            return nullptr;
        }
        coordinator = std::static_pointer_cast<HttpsIoCoordinator>(made);
        last_ = coordinator;
    }
    coordinator->getRequest() = request;
    if (policy_ == nullptr || policyHost_ != host) {
        const auto policy = std::make_shared<sockets::jhttp::JHttp11Policy>(host.c_str());
        policy->setConnection(kConnection);
        policy->setUserAgent(kUserAgent);
        policy_ = policy;
        policyHost_ = host;
    }
    coordinator->setPolicy(policy_);
    coordinator->setSocketManager(socketManager_);
    coordinator->setListener(coordListener);
    coordinator->setBodyListener(bodyListener);
    return coordinator;
}

void HttpsCoordinatorFactory::keepLastForReuse() {
    spare_ = last_.lock();
}

}  // namespace comm::http
