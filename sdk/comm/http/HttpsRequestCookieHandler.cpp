/*
 * Adds the cookie jar's cookies to an outgoing request and stores the Set-Cookie headers of its
 * response. addCookieHeader must run first, because it records the host name and path that
 * storeResponseCookies uses to scope the cookies it stores and to default their path.
 */
#include "comm/http/HttpsRequestCookieHandler.h"

#include <strings.h>

#include <string>
#include <utility>

#include "comm/http/HttpSetCookieParser.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "sockets/jhttp/JHttpHeaderEditor.h"

namespace comm::http {

namespace {

constexpr char kCookie[] = "Cookie";
constexpr char kSetCookie[] = "Set-Cookie";

// "server.test:8443" -> "server.test", "[::1]:8443" -> "::1".
QDString hostName(const QDString& host) {
    const std::string text(host.c_str());
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        // For "[::1]:8443" the ']' is at index 4, so substr(1, 3) gives "::1"; with no ']'
        // everything after the '[' is kept.
        return QDString(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    }
    // With no ':' the find gives npos, and the whole host is kept.
    return QDString(text.substr(0, text.find(':')));
}

// The target's path, its query and fragment cut.
QDString ownPath(const QDString& uri) {
    const std::string text(uri.c_str());
    return QDString(text.substr(0, text.find_first_of("?#")));
}

}  // namespace

HttpsRequestCookieHandler::HttpsRequestCookieHandler(std::shared_ptr<HttpCookieManager> jar, int32_t secure)
    : jar_(std::move(jar)), secure_(secure) {}

void HttpsRequestCookieHandler::addCookieHeader(HttpRequest& request) {
    if (jar_ == nullptr) {
        return;
    }
    // Removed first, so the request never carries both its own Cookie header and the jar's.
    sockets::jhttp::JHttpHeaderEditor(request.headers).removeHeader(kCookie);
    host_ = hostName(request.host);
    path_ = ownPath(request.uri);
    QDString cookies;
    const QDResult got = jar_->getCookies(host_, path_, true, secure_ != 0, cookies);
    if (got._isQDResultError()) {
        qdReportResult(QDLogLevel::eError, got, QD_LOCATION);
        return;
    }
    if (cookies.getLength() > 0) {
        request.headers.push_back({kCookie, cookies});
    }
}

void HttpsRequestCookieHandler::storeResponseCookies(const HttpResponse& response) {
    if (jar_ == nullptr) {
        return;
    }
    // Computed once from the remembered path and given to each parser as the default for cookies
    // that have no Path attribute.
    const QDString defaultPath = HttpCookieManager::getDefaultPath(path_);
    for (const sockets::jhttp::JHttpHeader& header : response.headers) {
        // Header names are compared without regard to case, so "set-cookie" counts too.
        if (strcasecmp(header.name.c_str(), kSetCookie) != 0) {
            continue;
        }
        HttpSetCookieParser parser(host_, defaultPath);
        QDResult stored = parser.parse(header.value);
        if (!stored._isQDResultError()) {
            stored = jar_->setCookie(parser.getCookieId(), parser.getCookieData(), secure_ != 0);
        }
        if (stored._isQDResultError()) {
            qdReportResult(QDLogLevel::eError, stored, QD_LOCATION);
        }
    }
}

}  // namespace comm::http
