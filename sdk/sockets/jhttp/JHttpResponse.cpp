#include "sockets/jhttp/JHttpResponse.h"

#include <utility>

#include "sockets/jhttp/JHttpRequest.h"

namespace sockets::jhttp {

JHttpResponse::JHttpResponse(JHttpResponse&& other)
    : status_(other.status_),
      version_(other.version_),
      reasonPhrase_(other.reasonPhrase_),
      headers_(std::move(other.headers_)),
      connection_(std::move(other.connection_)),
      headResponse_(other.headResponse_) {
    other.headers_.clear();
}

JHttpResponse& JHttpResponse::operator=(JHttpResponse&& other) {
    if (this != &other) {
        status_ = other.status_;
        version_ = other.version_;
        reasonPhrase_ = other.reasonPhrase_;
        headers_ = std::move(other.headers_);
        other.headers_.clear();
        connection_ = std::move(other.connection_);
        headResponse_ = other.headResponse_;
    }
    return *this;
}

void JHttpResponse::setRequest(const JHttpRequest& request) {
    headResponse_ = request.getMethod().icompare("HEAD") == 0;
}

void JHttpResponse::setStatusLine(uint32_t status, const QDString& version, const QDString& reasonPhrase) {
    status_ = status;
    version_ = version;
    reasonPhrase_ = reasonPhrase;
}

void JHttpResponse::addHeader(const char* name, const char* value) {
    headers_.push_back(JHttpHeader{QDString(name), QDString(value)});
}

}  // namespace sockets::jhttp
