#include "comm/http/HttpUriParser.h"

#include <cstdint>
#include <utility>

#include "comm/http/HttpUriParseManager.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/threads/QDTask.h"
#include "sockets/jhttp/JHttpUrlParser.h"
#include "sockets/jscheduler/JDnsUtil.h"

namespace comm::http {

// Carries one outcome to the listener on the notify worker, then lets the parser leave its
// manager. It holds the parser weakly: a parser its manager dropped is reported to nobody.
class HttpUriParser::ReportTask : public QDTask {
public:
    using Deliver = void (HttpUriParser::*)();

    ReportTask(const char* name, std::weak_ptr<HttpUriParser> parser, Deliver deliver)
        : QDTask(name, 0), parser_(std::move(parser)), deliver_(deliver) {}

    QDResult run(QDThread* /*thread*/) override {
        if (const HttpUriParserPtr parser = parser_.lock()) {
            ((*parser).*deliver_)();
            parser->leaveManager();
        }
        return QDError::eNoError;
    }

private:
    const std::weak_ptr<HttpUriParser> parser_;  // never strong: the manager's lists own parsers
    const Deliver deliver_;                      // which of the parser's outcomes to hand over
};

class HttpUriParser::ReportSuccessTask : public ReportTask {
public:
    explicit ReportSuccessTask(std::weak_ptr<HttpUriParser> parser)
        : ReportTask("UriParseSuccessTask", std::move(parser), &HttpUriParser::deliverSuccess) {}
};

class HttpUriParser::ReportErrorTask : public ReportTask {
public:
    explicit ReportErrorTask(std::weak_ptr<HttpUriParser> parser)
        : ReportTask("UriParseErrorTask", std::move(parser), &HttpUriParser::deliverError) {}
};

HttpUriParser::HttpUriParser(const QDString& uri, const IHttpUriParseListenerPtr& listener)
    : uri_(uri), listener_(listener) {}

HttpUriParser::HttpUriParser(const QDResult& failure, const IHttpUriParseListenerPtr& listener)
    : listener_(listener), error_(failure), failed_(true) {}

void HttpUriParser::setManager(const std::weak_ptr<HttpUriParseManager>& manager) {
    manager_ = manager;
}

QDResult HttpUriParser::parseAbsoluteUri(const QDString& uri, QDString& scheme, QDString& hostPort,
                                         io::ffo::CFFOAddressSet& servers, QDString& resource) {
    const sockets::jhttp::JHttpUrlParser url(uri);
    // The failures carry the reason alone: a listener shows it as it is.
    if (!url.isValid()) {
        return QDResult(QDError::eBadFormat, "Failed to parse absolute URI");
    }
    if (url.scheme != "http" && url.scheme != "https") {
        return QDResult(QDError::eBadFormat, "Unknown protocol");
    }
    scheme = url.scheme;
    if (url.host.getLength() == 0) {
        return QDResult(QDError::eBadFormat, "Missing hostname");
    }
    hostPort = url.getHostPort();

    servers.clear();
    servers.ports.push_back(static_cast<int32_t>(url.port));
    // Only a definite "not an IPv4 literal" makes the host a name; a failed test keeps it an address.
    // An address has no name: the TLS link checks the certificate against the address itself.
    if (sockets::jscheduler::JDnsUtil::isIpv4Address(url.host).getCode() == QDStatus::eNo) {
        servers.add(QDString(), url.host, QDString());
    } else {
        servers.add(url.host, QDString(), QDString());
    }
    resource = url.getResource();
    return QDError::eNoError;
}

void HttpUriParser::parse(sockets::jscheduler::IScheduler* scheduler) {
    scheduler_ = scheduler;
    const QDResult parsed = failed_ ? error_ : parseAbsoluteUri(uri_, scheme_, host_, servers_, resource_);
    if (parsed._isQDResultError()) {
        reportError(parsed);
        return;
    }
    scheduler_->runNotifyTask(std::make_shared<ReportSuccessTask>(weak_from_this()));
}

void HttpUriParser::reportError(const QDResult& error) {
    QD_REQUIRE(scheduler_ != nullptr);
    error_ = error;
    scheduler_->runNotifyTask(std::make_shared<ReportErrorTask>(weak_from_this()));
}

void HttpUriParser::deliverSuccess() {
    // The listener's answer is not ours to act on.
    static_cast<void>(listener_->onUriParsed(scheme_, host_, servers_, resource_));
}

void HttpUriParser::deliverError() {
    static_cast<void>(listener_->onUriParseFailure(error_));
}

void HttpUriParser::leaveManager() {
    if (const std::shared_ptr<HttpUriParseManager> manager = manager_.lock()) {
        manager->removeParser(this);
    }
}

}  // namespace comm::http
