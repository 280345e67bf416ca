#include "sockets/jhttp/JHttpBodyFraming.h"

#include <strings.h>

#include <cstddef>
#include <cstring>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"
#include "sockets/jhttp/JHttpResponse.h"
#include "sockets/jhttp/JHttpUtil.h"

namespace sockets::jhttp {

namespace {

// Whether the last coding of a Transfer-Encoding list is "chunked", compared without case (RFC 9112
// section 6.1: only the final coding frames the message).
bool isFinalCodingChunked(const QDString& codings) {
    const char* text = codings.c_str();
    const char* comma = std::strrchr(text, ',');
    const char* begin = comma != nullptr ? comma + 1 : text;
    const char* end = text + std::strlen(text);
    JHttpUtil::trimBlanks(begin, end);
    static constexpr char kChunked[] = "chunked";
    const size_t length = sizeof kChunked - 1;
    return static_cast<size_t>(end - begin) == length && strncasecmp(begin, kChunked, length) == 0;
}

// Whether the field carries the name (any case).
template <size_t N>
bool isNamed(const JHttpHeader& field, const char (&name)[N]) {
    return field.isNamed(name, N - 1);
}

// Responses that never carry a body, whatever their fields say (RFC 9112 section 6.3): the
// informational ones, 204 No Content and 304 Not Modified.
bool isBodilessStatus(uint32_t status) {
    return (status >= 100 && status <= 199) || status == 204 || status == 304;
}

}  // namespace

QDResult JHttpBodyFraming::derive(const JHttpResponse& response, JHttpBodyFraming& framing) {
    if (response.framingKept_) {
        framing = response.framing_;
        return QDError::eNoError;
    }
    static const QDString kClose("close");
    static const QDString kKeepAlive("keep-alive");
    // The token that turns the version's default around: no other version keeps the connection.
    const QDString& version = response.getVersion();
    const bool http11 = version.compare("HTTP/1.1") == 0;
    const bool http10 = !http11 && version.compare("HTTP/1.0") == 0;
    const QDString& connectionToken = http11 ? kClose : kKeepAlive;
    bool connectionTokenFound = false;
    // One walk over the fields finds them all: only the last Transfer-Encoding value frames the
    // body.
    const JHttpHeaderList& fields = response.getHeaders();
    const JHttpHeaderList::const_iterator end = fields.end();
    JHttpHeaderList::const_iterator lastCoding = end;
    JHttpHeaderList::const_iterator firstLength = end;
    for (auto field = fields.begin(); field != end; ++field) {
        if (isNamed(*field, "Transfer-Encoding")) {
            lastCoding = field;
        } else if (isNamed(*field, "Content-Length")) {
            if (firstLength == end) {
                firstLength = field;
            }
        } else if (!connectionTokenFound && isNamed(*field, "Connection")) {
            connectionTokenFound = JHttpHeaderInterpreter::holdsToken(field->value, connectionToken);
        }
    }
    const bool transferEncoding = lastCoding != end;
    const bool contentLength = firstLength != end;
    JHttpBodyFraming derived;
    derived.bothFields_ = transferEncoding && contentLength;
    derived.keepsConnection_ = http11 ? !connectionTokenFound : http10 && connectionTokenFound;
    const uint32_t status = response.getStatusCode();
    if (response.isHeadResponse() || isBodilessStatus(status)) {
        derived.kind_ = Kind::eNone;
    } else if (transferEncoding) {
        derived.kind_ = isFinalCodingChunked(lastCoding->value) ? Kind::eChunked : Kind::eUntilClose;
    } else if (contentLength) {
        QD_RETURN_IF_ERROR(JHttpHeaderInterpreter(fields).getContentLength(derived.length_, firstLength));
        derived.kind_ = Kind::eLength;
    } else {
        derived.kind_ = status == 205 ? Kind::eLength : Kind::eUntilClose;
    }
    framing = derived;
    return QDError::eNoError;
}

}  // namespace sockets::jhttp
