/*
 * Runs a GET for each URL of a redirect chain. startRequest parses and vets a URL, and the owned
 * DnsResolver looks up its host. onDnsQueryResolved then rebuilds the director's stages (direct
 * connect, TLS for "https", send and receive) and starts them. onStagesCompleted completes on 200,
 * fails on any other status it does not follow, or hands a redirect to followRedirect, which
 * closes the connection and goes back to startRequest with the Location. start resets redirects_
 * and secure_, which then carry across the chain; every failure goes through the overridden _fail,
 * which withdraws a pending look-up before the base reports.
 */
#include "sockets/jinet/http/JHttpRedirectCoordinator.h"

#include <new>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "sockets/jhttp/JHttpHeaderEditor.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"
#include "sockets/jhttp/JHttpUrlParser.h"
#include "sockets/jinet/address/JAddress.h"
#include "sockets/jinet/connect/JDirectConnectorStage.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jscheduler/JDnsUtil.h"
#include "sockets/jscheduler/JStageDirector.h"

namespace sockets::jinet {

namespace {

// The statuses whose "Location" the coordinator follows.
bool isFollowedRedirect(uint32_t status) {
    // 308 and 305 are not in this set, so they fall through to the non-200 failure.
    return status == 301 || status == 302 || status == 303 || status == 307;
}

QDResult badUrl() {
    // One result for every refused URL: one that does not parse, another scheme, "https" without
    // the factory, or "https" back to "http".
    return QDResult(QDNetworkError::eHTTPError, "Bad URL");
}

}  // namespace

void JHttpRedirectCoordinator::DnsResolver::onDnsQueryResolved(const jscheduler::TIpv4List& ipv4,
                                                               const jscheduler::TIpv6List& ipv6) {
    // The link is weak because the coordinator owns this resolver through resolver_; if the
    // coordinator is gone, the answer is dropped.
    if (const std::shared_ptr<jscheduler::IDnsQueryListener> owner = owner_.lock()) {
        owner->onDnsQueryResolved(ipv4, ipv6);
    }
}

void JHttpRedirectCoordinator::DnsResolver::onDnsQueryFailed(const QDResult& failure) {
    if (const std::shared_ptr<jscheduler::IDnsQueryListener> owner = owner_.lock()) {
        owner->onDnsQueryFailed(failure);
    }
}

QDResult JHttpRedirectCoordinator::create(std::shared_ptr<JHttpRedirectCoordinator>& out) {
    // Both are allocated before the check, so a failure of either leaves nothing half-linked.
    const JStageDirectorPtr director(new (std::nothrow) jscheduler::JStageDirector());
    const std::shared_ptr<DnsResolver> resolver(new (std::nothrow) DnsResolver());
    if (director == nullptr || resolver == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    std::shared_ptr<JHttpRedirectCoordinator> coordinator(new (std::nothrow)
                                                              JHttpRedirectCoordinator(director, resolver));
    if (coordinator == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // The listeners can be set only now, because the weak pointers need the coordinator's shared
    // pointer.
    director->setListener(std::weak_ptr<jscheduler::IStageDirectorListener>(coordinator));
    resolver->setOwner(std::weak_ptr<jscheduler::IDnsQueryListener>(coordinator));
    out = std::move(coordinator);
    return QDError::eNoError;
}

JHttpRedirectCoordinator::JHttpRedirectCoordinator(const JStageDirectorPtr& director,
                                                   std::shared_ptr<DnsResolver> resolver)
    : JHttpCoordinatorBase(director), resolver_(std::move(resolver)) {}

void JHttpRedirectCoordinator::start(IScheduler* scheduler, uint32_t timeoutMs) {
    QD_REQUIRE(config_ != nullptr);
    _prepareStart(scheduler, timeoutMs);
    // Both are reset before startRequest, because mayFetch reads secure_ and a reused coordinator
    // must begin a fresh chain.
    redirects_ = 0;
    secure_ = false;
    startRequest(url_);
}

void JHttpRedirectCoordinator::cancel() {
    resolver_->cancel(scheduler_);
    JHttpCoordinatorBase::cancel();
}

void JHttpRedirectCoordinator::onStagesCompleted() {
    const uint32_t status = getResponse().getStatusCode();
    if (isFollowedRedirect(status)) {
        followRedirect();
        return;
    }
    if (status != 200) {
        // The connection is dropped first, then the run fails with the status.
        getSocketManager()->abort();
        _failWithHttpStatus();
        return;
    }
    // The timer is cancelled before the listener hears completed, so the time-out cannot fire
    // afterwards.
    cancelTimeout();
    // The listener gets a local copy whose socket is set to null.
    jhttp::JHttpResponse response(getResponse());
    response.setSocket(nullptr);
    getListener()->handleHttpCompleted(response);
}

void JHttpRedirectCoordinator::onStagesAborted() {
    getSocketManager()->abort();
    resolver_->cancel(scheduler_);
    JHttpCoordinatorBase::onStagesAborted();
}

void JHttpRedirectCoordinator::onDnsQueryResolved(const jscheduler::TIpv4List& ipv4,
                                                  const jscheduler::TIpv6List& ipv6) {
    // The previous connection and its stages are cleared before the new URL's stages are added, so
    // stages from an earlier URL do not run again.
    resolver_->reset();
    getSocketManager()->closeSocket();
    getDirector()->clearStages();
    const QDResult connect =
        addConnectStages(ipv4.empty() ? 0 : ipv4.front(), ipv6.empty() ? jscheduler::IPV6{} : ipv6.front());
    if (connect._isQDResultError()) {
        _fail(connect);
        return;
    }
    // Every URL of the chain, including the target of a 303, is fetched with GET.
    getRequest().setMethod("GET");
    const QDResult exchange = _addSendReceiveStages();
    if (exchange._isQDResultError()) {
        _fail(exchange);
        return;
    }
    // Starts with whatever is left of the run's one overall time-out.
    getDirector()->start(scheduler_, getRemainingTime());
}

void JHttpRedirectCoordinator::onDnsQueryFailed(const QDResult& failure) {
    resolver_->reset();
    _fail(failure);
}

void JHttpRedirectCoordinator::_fail(QDResult result) {
    resolver_->cancel(scheduler_);
    JHttpCoordinatorBase::_fail(std::move(result));
}

void JHttpRedirectCoordinator::_onTimeout() {
    resolver_->cancel(scheduler_);
    JHttpCoordinatorBase::_onTimeout();
}

void JHttpRedirectCoordinator::_completeRequest(jhttp::JHttpRequest& request) {
    // The caller's policy names the first URL's host; a redirect's target is another server's
    // name, which the "Host" field (when the policy sends one) must carry instead.
    jhttp::JHttpHeaderEditor editor(request.getHeaders());
    QDString host;
    if (redirects_ != 0 && editor.getHeader("Host", host)) {
        editor.setHeader("Host", hostPort_);
    }
}

void JHttpRedirectCoordinator::startRequest(const QDString& url) {
    const jhttp::JHttpUrlParser parsed(url);
    // mayFetch runs before secure_ is updated below, so it compares against the previous URL. For
    // example, an "https" start followed by an "http" Location leaves secure_ true, and the
    // Location is refused.
    if (!parsed.isValid() || !mayFetch(parsed)) {
        _fail(badUrl());
        return;
    }
    getRequest().setUri(parsed.getResource().c_str());
    host_ = parsed.host;
    hostPort_ = parsed.getHostPort();
    port_ = parsed.port;
    secure_ = parsed.scheme == "https";
    // The port and security flag are stored first, because the look-up's answer reads them in
    // addConnectStages.
    resolver_->resolve(host_, scheduler_);
}

bool JHttpRedirectCoordinator::mayFetch(const jhttp::JHttpUrl& url) const {
    if (url.scheme == "http") {
        return !secure_;
    }
    return url.scheme == "https" && config_->hasSslConnectorFactory();
}

QDResult JHttpRedirectCoordinator::addConnectStages(jscheduler::IPV4 ipv4, const jscheduler::IPV6& ipv6) {
    const bool numeric = jscheduler::JDnsUtil::isIpAddress(host_).getCode() == QDStatus::eYes;
    const JAddressPtr target(
        new (std::nothrow) JAddress(config_->getAddressResolver(), numeric ? QDString() : host_, ipv4, ipv6));
    if (target == nullptr) {
        return QDResult(QDError::eNoMemory, "Failed to allocate resolved address");
    }
    // IPv4 when the name has it; fallback allowed, so that the name's IPv6 address is tried once the
    // IPv4 one was refused.
    const std::shared_ptr<JDirectConnectorStage> direct(new (std::nothrow)
                                                            JDirectConnectorStage(false, ipv4 == 0, false));
    if (direct == nullptr) {
        return QDResult(QDError::eNoMemory, "Failed to allocate direct connector");
    }
    direct->setInetConfig(config_);
    direct->setTarget(target, port_);
    direct->setConnectManager(getSocketManager());
    getDirector()->addStage(direct);
    if (!secure_) {
        return QDError::eNoError;
    }
    JConnectorStageBasePtr tls;
    // The server identity is the host's bytes.
    const QDMemBlock serverId(host_.c_str(), host_.getLength());
    // A failure from the factory is returned, and onDnsQueryResolved fails the run with it.
    QD_RETURN_IF_ERROR(config_->getSslConnectorFactory()->createConnectorStage(serverId, host_, tls));
    tls->setInetConfig(config_);
    tls->setConnectManager(getSocketManager());
    getDirector()->addStage(tls);
    return QDError::eNoError;
}

void JHttpRedirectCoordinator::followRedirect() {
    // The connection is closed before any check, so it is closed on every path out of here.
    getSocketManager()->closeSocket();
    getResponse().setSocket(nullptr);
    // With kMaxRedirects at 3, this is hit on the fourth redirect status of a run.
    if (redirects_ == kMaxRedirects) {
        if (redirectListener_ != nullptr) {
            redirectListener_->handleRedirectLimit();
        }
        _fail(QDResult(QDNetworkError::eHTTPError, "Maximum number of redirects exceeded"));
        return;
    }
    ++redirects_;
    QDString location;
    if (!jhttp::JHttpHeaderInterpreter(getResponse().getHeaders()).getHeader("Location", location)) {
        _fail(QDResult(QDNetworkError::eHTTPError, "Malformed HTTP redirect"));
        return;
    }
    // The listener hears of the redirect before startRequest vets the Location, so a refused
    // target is reported after its redirect event.
    if (redirectListener_ != nullptr) {
        redirectListener_->handleRedirect(location, getResponse().getStatusCode());
    }
    startRequest(location);
}

}  // namespace sockets::jinet
