// One asynchronous parse of an absolute address into what a request needs: the scheme, the host
// as it goes into the request, the one-server address set that picks the server agent, and the
// resource of the request line. Queued by an HttpUriParseManager, which holds it by shared pointer
// in its lists until it has reported; parsed on the session's scheduler thread; reported exactly
// once, success or failure, to its listener on the scheduler's "Notify" worker through a task that
// holds the parser only weakly, so that a parser dropped with its manager is never reported.
#pragma once

#include <memory>

#include "comm/http/IHttpUriParseListener.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/IScheduler.h"

namespace comm::http {

class HttpUriParseManager;

class HttpUriParser : public std::enable_shared_from_this<HttpUriParser> {
public:
    // Notify tasks that carry the outcome; defined in the source file.
    class ReportSuccessTask;
    class ReportErrorTask;

    // The split itself, at once, on the calling thread: writes scheme, then hostPort, servers and
    // resource, each only once the checks before it passed, so a missing host leaves the scheme
    // set. 2017 "Failed to parse absolute URI", "Unknown protocol" or "Missing hostname", each with
    // no location.
    static QDResult parseAbsoluteUri(const QDString& uri, QDString& scheme, QDString& hostPort,
                                     io::ffo::CFFOAddressSet& servers, QDString& resource);

    // Copies uri; holds the listener until the parser is destroyed. Make it with std::make_shared.
    HttpUriParser(const QDString& uri, const IHttpUriParseListenerPtr& listener);
    // A parser whose parse reports failure, for an address the caller has parsed already but could
    // not use: the listener hears it as it would hear the address's own failure.
    HttpUriParser(const QDResult& failure, const IHttpUriParseListenerPtr& listener);

    // The manager whose lists hold the parser, held weakly; called by the manager as it queues it.
    void setManager(const std::weak_ptr<HttpUriParseManager>& manager);
    // Parses on the scheduler (which must outlive the report's posting) and posts the report to its
    // notify pool: success, or a failure of parseAbsoluteUri (or the failure it was made with).
    void parse(sockets::jscheduler::IScheduler* scheduler);
    // Stores error and posts it as the report, on the scheduler of the parse: only while parsing.
    void reportError(const QDResult& error);

private:
    class ReportTask;

    // The listener hears the stored outcome; then the parser leaves its manager.
    void deliverSuccess();
    void deliverError();
    void leaveManager();

    const QDString uri_;                                    // the text as given
    const IHttpUriParseListenerPtr listener_;               // shared with the caller
    std::weak_ptr<HttpUriParseManager> manager_;            // set once, before the parse
    sockets::jscheduler::IScheduler* scheduler_ = nullptr;  // the parse's, not owned; null before it
    QDString scheme_;                                       // "http" or "https" once parsed
    QDString host_;                                         // lower case, ":" and the port unless the default
    io::ffo::CFFOAddressSet servers_;                       // one address and its port once parsed
    QDString resource_;                                     // "/", path and query, "#" and the fragment
    QDResult error_;                                        // the failure reported; 0 until one
    bool failed_ = false;                                   // made with its failure, reported unparsed
};

using HttpUriParserPtr = std::shared_ptr<HttpUriParser>;

}  // namespace comm::http
