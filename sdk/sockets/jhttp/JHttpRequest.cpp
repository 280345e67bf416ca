#include "sockets/jhttp/JHttpRequest.h"

#include <cstring>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"
#include "sockets/jhttp/JHttpUtil.h"

namespace sockets::jhttp {

namespace {

bool hasLineBreak(const QDString& text) {
    return std::strpbrk(text.c_str(), "\r\n") != nullptr;
}

// A field name is a token: no separator that would change where the name ends on the wire.
bool isValidFieldName(const QDString& name) {
    return name.getLength() != 0 && std::strpbrk(name.c_str(), ": \t\r\n\v\f") == nullptr;
}

QDResult checkHead(const QDString& method, const QDString& uri, const QDString& version,
                   const JHttpHeaderList& headers) {
    if (hasLineBreak(method) || hasLineBreak(uri) || hasLineBreak(version)) {
        return QDResult(QDError::eBadParameter, "Line break in the HTTP request line", QD_LOCATION);
    }
    for (const JHttpHeader& header : headers) {
        if (!isValidFieldName(header.name)) {
            return QDResult(QDError::eBadParameter, "Invalid HTTP header name", QD_LOCATION);
        }
        if (hasLineBreak(header.value)) {
            return QDResult(QDError::eBadParameter, "Line break in the value of HTTP header \"%s\" in %s",
                            header.name.c_str(), QD_LOCATION_TEXT);
        }
    }
    return QDError::eNoError;
}

}  // namespace

JHttpRequest::JHttpRequest(JHttpRequest&& other)
    : method_(other.method_),
      uri_(other.uri_),
      version_(other.version_),
      headers_(std::move(other.headers_)),
      bodyReader_(std::move(other.bodyReader_)) {
    other.headers_.clear();
}

JHttpRequest& JHttpRequest::operator=(JHttpRequest&& other) {
    if (this != &other) {
        method_ = other.method_;
        uri_ = other.uri_;
        version_ = other.version_;
        headers_ = std::move(other.headers_);
        other.headers_.clear();
        bodyReader_ = std::move(other.bodyReader_);
    }
    return *this;
}

QDResult JHttpRequest::writeHead(QDMemBlock& head) const {
    QD_RETURN_IF_ERROR(checkHead(method_, uri_, version_, headers_));
    QDMemWriter writer(head);
    QD_RETURN_IF_ERROR(JHttpUtil::writeString(method_, writer));
    QD_RETURN_IF_ERROR(JHttpUtil::writeString(" ", writer));
    QD_RETURN_IF_ERROR(JHttpUtil::writeString(uri_, writer));
    QD_RETURN_IF_ERROR(JHttpUtil::writeString(" ", writer));
    QD_RETURN_IF_ERROR(JHttpUtil::writeString(version_, writer));
    QD_RETURN_IF_ERROR(JHttpUtil::writeString("\r\n", writer));
    QD_RETURN_IF_ERROR(JHttpHeaderInterpreter(headers_).writeHeaders(writer));
    QD_RETURN_IF_ERROR(JHttpUtil::writeString("\r\n", writer));
    return QDError::eNoError;
}

}  // namespace sockets::jhttp
