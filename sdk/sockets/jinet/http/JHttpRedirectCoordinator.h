// Fetches one document by URL over a fresh direct connection and follows the server's redirects
// (301, 302, 303, 307) to it, at most kMaxRedirects times: an HTTP exchange of the engine that
// resolves the URL's host itself, connects to the first address found (the first IPv4 one, else
// the first IPv6 one; the other family's once that one was refused), sends GET and reads the
// head. "http" URLs go in clear; "https" URLs go over TLS through the configuration's real TLS
// connector factory (never the imitation one), with the URL's host as host name and server
// identity. Any other scheme, "https" without that factory, and a redirect from "https" back to
// "http" fail with 4004 "Bad URL", so that a document asked for over TLS never travels in clear.
//
// Calling order: create, setConfig, setRedirectListener (optional), setUrl, then the base's policy,
// socket manager and listener, then start. The listener hears the 200 head as completed (the body
// stays on the connection for whoever reads on), any other outcome as failed or cancelled; one
// overall time-out covers every look-up and every redirect. Points at the configuration and the
// redirect listener, which must outlive the run; owns its resolver, which reports back weakly.
// Owned by a shared pointer; scheduler thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpCoordinatorBase.h"
#include "sockets/jhttp/JHttpUrl.h"
#include "sockets/jinet/http/IHttpRedirectListener.h"
#include "sockets/jscheduler/IDnsQueryListener.h"
#include "sockets/jscheduler/JDnsResolveRefHelper.h"

namespace sockets::jinet {

class JInetConfig;

class JHttpRedirectCoordinator : public jhttp::JHttpCoordinatorBase, public jscheduler::IDnsQueryListener {
public:
    // Redirects followed in one run; the next one fails it.
    static constexpr uint16_t kMaxRedirects = 3;

    // The coordinator's host look-ups: hands each answer on to the coordinator while it exists.
    // Owned by the coordinator; holds it weakly.
    class DnsResolver : public jscheduler::JDnsResolveRefHelper<DnsResolver>,
                        public std::enable_shared_from_this<DnsResolver> {
    public:
        void setOwner(const std::weak_ptr<jscheduler::IDnsQueryListener>& owner) { owner_ = owner; }

        void onDnsQueryResolved(const jscheduler::TIpv4List& ipv4,
                                const jscheduler::TIpv6List& ipv6) override;
        void onDnsQueryFailed(const QDResult& failure) override;

    private:
        std::weak_ptr<jscheduler::IDnsQueryListener> owner_;  // the coordinator; empty until set
    };

    // A coordinator over a director and a resolver of its own, both reporting to it: 2000, or 2004
    // "Error returned" when a part cannot be allocated (out untouched).
    static QDResult create(std::shared_ptr<JHttpRedirectCoordinator>& out);

    JHttpRedirectCoordinator(const JStageDirectorPtr& director, std::shared_ptr<DnsResolver> resolver);
    JHttpRedirectCoordinator(const JHttpRedirectCoordinator&) = delete;
    JHttpRedirectCoordinator& operator=(const JHttpRedirectCoordinator&) = delete;

    // Required before start: the address resolver, the TLS factory and the stages' configuration.
    void setConfig(JInetConfig* config) { config_ = config; }
    // Told of each redirect and of the limit; raw, not owned, may be null.
    void setRedirectListener(IHttpRedirectListener* listener) { redirectListener_ = listener; }
    // The URL the next start fetches.
    void setUrl(const QDString& url) { url_ = url; }

    // Resolves and fetches the stored URL within timeoutMs for the whole run.
    void start(IScheduler* scheduler, uint32_t timeoutMs) override;
    // Ends the run silently, a pending look-up included.
    void cancel() override;

    // The head of a response is in: 200 completes, a redirect status is followed, anything else
    // fails with 4004 "HTTP request failed: <status> <reason>".
    void onStagesCompleted() override;
    // The connection is given up and the look-up withdrawn before the listener hears cancelled.
    void onStagesAborted() override;

    // The current URL's host: the first address of each family becomes the target of a new
    // connection.
    void onDnsQueryResolved(const jscheduler::TIpv4List& ipv4, const jscheduler::TIpv6List& ipv6) override;
    // The run fails with the look-up's failure.
    void onDnsQueryFailed(const QDResult& failure) override;

protected:
    // Both withdraw a pending look-up, then do the base's work.
    void _fail(QDResult result) override;
    void _onTimeout() override;
    // After a redirect, the "Host" field the policy set names the redirect's target instead.
    void _completeRequest(jhttp::JHttpRequest& request) override;

private:
    // Parses url and resolves its host; a URL that cannot be fetched fails the run with "Bad URL".
    void startRequest(const QDString& url);
    // Whether a run may fetch url: "http" (unless the run went over TLS before) or "https" with a
    // real TLS factory installed.
    bool mayFetch(const jhttp::JHttpUrl& url) const;
    // Appends the connect stage to address at the current port and, for "https", the TLS stage.
    QDResult addConnectStages(jscheduler::IPV4 ipv4, const jscheduler::IPV6& ipv6);
    // Closes the redirect's connection and starts over at its "Location".
    void followRedirect();

    const std::shared_ptr<DnsResolver> resolver_;        // never empty
    JInetConfig* config_ = nullptr;                      // not owned
    QDString url_;                                       // the first URL of a run
    IHttpRedirectListener* redirectListener_ = nullptr;  // not owned; may be null
    QDString host_;                                      // of the current URL
    QDString hostPort_;                                  // the current URL's "Host" value
    uint16_t port_ = 0;                                  // of the current URL, host order
    bool secure_ = false;                                // the current URL is "https"; the run went over TLS
    uint16_t redirects_ = 0;                             // followed in this run, 0 to kMaxRedirects
};

using JHttpRedirectCoordinatorPtr = std::shared_ptr<JHttpRedirectCoordinator>;

}  // namespace sockets::jinet
