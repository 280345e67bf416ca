// The download of a proxy script, shared by the script processors that fetch one: a GET through a
// redirect-following data coordinator over a connect manager of its own, with the basic HTTP/1.1
// policy for the URL's host. https goes over verified TLS only (the coordinator refuses it without a
// TLS factory, and refuses a redirect back to http). Owns the manager and the coordinator; points at
// the configuration and the listeners, which must outlive it. Scheduler thread only.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/IHttpDataListener.h"
#include "sockets/jhttp/JHttpUrl.h"
#include "sockets/jinet/http/IHttpRedirectListener.h"
#include "sockets/jinet/http/JHttpDataRedirectCoordinator.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/ISocketConnectManager.h"

namespace sockets::jinet {

class JInetConfig;

class JScriptDownload {
public:
    // A download over a new connect manager and coordinator: their failure handed up, 2004 "Error
    // returned" when it cannot be allocated; out is untouched on failure.
    static QDResult create(std::unique_ptr<JScriptDownload>& out);

    JScriptDownload(const jscheduler::ISocketConnectManagerPtr& manager,
                    const JHttpDataRedirectCoordinatorPtr& coordinator);
    // Ends a download under way silently and drops its connection.
    ~JScriptDownload();
    JScriptDownload(const JScriptDownload&) = delete;
    JScriptDownload& operator=(const JScriptDownload&) = delete;

    // Who hears the body or the failure, and (may be null) each redirect.
    void setListeners(jhttp::IHttpDataListener* data, IHttpRedirectListener* redirects);
    // The coordinator's configuration and a TCP socket creator made by it.
    void setConfig(JInetConfig* config);
    // The request for url: GET, with the basic policy naming url's host and port.
    void prepare(const jhttp::JHttpUrl& url);
    // Fetches url within timeoutMs; the outcome reaches the data listener.
    void start(const QDString& url, jscheduler::IScheduler* scheduler, uint32_t timeoutMs);
    // Ends a download under way silently.
    void cancel() { coordinator_->cancel(); }
    // Drops every pointer to the connection (after an outcome, before a further start).
    void reset() { coordinator_->reset(); }

private:
    const jscheduler::ISocketConnectManagerPtr manager_;  // never empty
    const JHttpDataRedirectCoordinatorPtr coordinator_;   // never empty
};

}  // namespace sockets::jinet
