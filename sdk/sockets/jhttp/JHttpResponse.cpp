#include "sockets/jhttp/JHttpResponse.h"

#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDResultReport.h"
#include "sockets/jhttp/JHttpBodyFraming.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"
#include "sockets/jhttp/JHttpRequest.h"

namespace sockets::jhttp {

JHttpResponse::JHttpResponse(const JHttpResponse& other)
    : status_(other.status_),
      version_(other.version_),
      reasonPhrase_(other.reasonPhrase_),
      connection_(other.connection_),
      bodyRead_(other.bodyRead_),
      headResponse_(other.headResponse_),
      upgradeRequested_(other.upgradeRequested_) {
    copyHeaders(other);
}

JHttpResponse& JHttpResponse::operator=(const JHttpResponse& other) {
    if (this != &other) {
        status_ = other.status_;
        version_ = other.version_;
        reasonPhrase_ = other.reasonPhrase_;
        copyHeaders(other);
        connection_ = other.connection_;
        bodyRead_ = other.bodyRead_;
        headResponse_ = other.headResponse_;
        upgradeRequested_ = other.upgradeRequested_;
    }
    return *this;
}

JHttpResponse::JHttpResponse(JHttpResponse&& other)
    : status_(other.status_),
      version_(other.version_),
      reasonPhrase_(other.reasonPhrase_),
      connection_(std::move(other.connection_)),
      bodyRead_(std::move(other.bodyRead_)),
      headResponse_(other.headResponse_),
      upgradeRequested_(other.upgradeRequested_) {
    takeHeaders(other);
}

JHttpResponse& JHttpResponse::operator=(JHttpResponse&& other) {
    if (this != &other) {
        status_ = other.status_;
        version_ = other.version_;
        reasonPhrase_ = other.reasonPhrase_;
        takeHeaders(other);
        connection_ = std::move(other.connection_);
        bodyRead_ = std::move(other.bodyRead_);
        headResponse_ = other.headResponse_;
        upgradeRequested_ = other.upgradeRequested_;
    }
    return *this;
}

void JHttpResponse::setRequest(const JHttpRequest& request) {
    headResponse_ = request.getMethod().icompare("HEAD") == 0;
    const JHttpHeaderInterpreter fields(request.getHeaders());
    upgradeRequested_ = fields.findHeader("Upgrade") != request.getHeaders().end();
}

void JHttpResponse::setStatusLine(uint32_t status, const QDString& version, const QDString& reasonPhrase) {
    status_ = status;
    version_ = version;
    reasonPhrase_ = reasonPhrase;
}

void JHttpResponse::addHeader(const char* name, const char* value) {
    // Filled in place, as QDString(const char*) would fill them: a text has no move, so a finished
    // field would be copied into the list.
    JHttpHeader& header = ownHeaders().emplace_back();
    if (name != nullptr) {
        qdReportResultIfError(3, header.name.assign(name, QDString::npos), QD_LOCATION);
    }
    if (value != nullptr) {
        qdReportResultIfError(3, header.value.assign(value, QDString::npos), QD_LOCATION);
    }
}

void JHttpResponse::setSocket(const JSocketPtr& socket) {
    connection_ = socket;
    if (socket != nullptr && bodyRead_ == nullptr) {
        bodyRead_ = std::make_shared<bool>(false);
    }
}

void JHttpResponse::markBodyRead() {
    if (bodyRead_ != nullptr) {
        *bodyRead_ = true;
    }
}

bool JHttpResponse::mayReuseConnection() const {
    if (connection_ == nullptr) {
        return false;
    }
    const JHttpHeaderInterpreter fields(getHeaders());
    const bool keptAlive = version_.compare("HTTP/1.1") == 0
                               ? !fields.containsHeaderToken("Connection", QDString("close"))
                               : version_.compare("HTTP/1.0") == 0 &&
                                     fields.containsHeaderToken("Connection", QDString("keep-alive"));
    if (!keptAlive || (status_ == 101 && !upgradeRequested_)) {
        return false;
    }
    JHttpBodyFraming framing;
    if (JHttpBodyFraming::derive(*this, framing)._isQDResultError() || !framing.endsBeforeClose()) {
        return false;
    }
    if (framing.hasBody() && (bodyRead_ == nullptr || !*bodyRead_)) {
        return false;
    }
    return connection_->getBytesAvailable() == 0;
}

JHttpHeaderList& JHttpResponse::getHeaders() {
    headersExposed_ = true;
    return ownHeaders();
}

const JHttpHeaderList& JHttpResponse::getHeaders() const {
    static const JHttpHeaderList kNoFields;
    return headers_ != nullptr ? *headers_ : kNoFields;
}

JHttpHeaderList& JHttpResponse::ownHeaders() {
    if (headers_ == nullptr) {
        headers_ = std::make_shared<JHttpHeaderList>();
    } else if (headers_.use_count() > 1) {
        headers_ = std::make_shared<JHttpHeaderList>(*headers_);
    }
    return *headers_;
}

void JHttpResponse::copyHeaders(const JHttpResponse& other) {
    if (headersExposed_) {
        // The list handed out stays this response's: the fields are copied into it.
        ownHeaders() = other.getHeaders();
    } else if (other.headersExposed_ && other.headers_ != nullptr) {
        // Other's list may change through the reference it handed out.
        headers_ = std::make_shared<JHttpHeaderList>(*other.headers_);
    } else {
        headers_ = other.headers_;
    }
}

void JHttpResponse::takeHeaders(JHttpResponse& other) {
    if (headersExposed_ || other.headersExposed_) {
        // A list handed out stays with its response: the fields move between the lists.
        JHttpHeaderList fields;
        if (other.headers_ != nullptr) {
            fields = other.headers_.use_count() == 1 ? std::move(*other.headers_) : *other.headers_;
        }
        if (headersExposed_) {
            ownHeaders() = std::move(fields);
        } else {
            headers_ = std::make_shared<JHttpHeaderList>(std::move(fields));
        }
    } else {
        headers_ = std::move(other.headers_);
    }
    if (other.headersExposed_ && other.headers_ != nullptr) {
        other.headers_->clear();
    } else {
        other.headers_ = nullptr;
    }
}

}  // namespace sockets::jhttp
