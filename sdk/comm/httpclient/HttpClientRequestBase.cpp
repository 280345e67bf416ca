/*
 * Decides, for one client request, which absolute address is asked for and whether a redirect
 * answer is followed. start parses _currentUri through the session with a shim that holds the
 * request only weakly. It rebuilds the address from the parse's pieces and records it in
 * _visitedUris. When the parse succeeded at once, it hands the pieces to useAddress, which keeps
 * them under _mutex, looks up the scheme's provider factory and calls the kind's
 * createInnerRequest; onUriParsed takes the same useAddress step. handleRedirect checks a redirect
 * answer in a fixed order, adjusts method, body and headers, then moves _currentUri and calls
 * start again, while _isCancelled, read under _mutex, stops either path from making anything new.
 */
#include "comm/httpclient/HttpClientRequestBase.h"

#include <utility>

#include "comm/http/HttpSessionProvider.h"
#include "comm/http/IHttpBodyReader.h"
#include "comm/http/IHttpBodyUploadInternal.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "sockets/jhttp/JHttpHeaderEditor.h"
#include "sockets/jhttp/JHttpHeaderInterpreter.h"
#include "sockets/jhttp/JHttpUrlParser.h"

namespace comm::httpclient {

namespace {

// Statuses with a location to go to; 300, 304, 305, 306 and 308 are answers like any other here.
constexpr int32_t kMovedPermanently = 301;
constexpr int32_t kFound = 302;
constexpr int32_t kSeeOther = 303;
constexpr int32_t kTemporaryRedirect = 307;

// The method codes that keep their body across a 302 or 303.
constexpr int32_t kGet = 0;
// Compared with _request.method in handleRedirect: any method other than these two that is
// answered 302 or 303 becomes kGet.
constexpr int32_t kHead = 4;

// The headers that describe a request body.
constexpr const char* kBodyHeaders[] = {"Content-Length", "Content-Type", "Content-Encoding",
                                        "Transfer-Encoding"};
// The headers that carry a caller's credentials for one origin.
constexpr const char* kCredentialHeaders[] = {"Authorization", "Proxy-Authorization", "Cookie"};

// Passes each of the first count names to one editor over headers for removal; callers compute
// count from the table's sizeof, so it always matches the table.
void removeHeaders(http::HttpHeaderList& headers, const char* const* names, size_t count) {
    sockets::jhttp::JHttpHeaderEditor editor(headers);
    for (size_t i = 0; i < count; ++i) {
        editor.removeHeader(QDString(names[i]));
    }
}

}  // namespace

// _currentUri starts as the caller's uri and start rewrites it in normal form; _request keeps its
// own copy, whose host and uri each parse overwrites in useAddress.
HttpClientRequestBase::HttpClientRequestBase(http::IHttpSessionOpaquePtr session,
                                             const http::HttpRequest& request,
                                             http::IHttpBodyUploadPtr bodyUpload, uint32_t timeoutMs,
                                             bool useCookies, bool followRedirects,
                                             IHttpClientRedirectListenerPtr redirectListener)
    : _session(std::move(session)),
      _currentUri(request.uri),
      _request(request),
      _bodyUpload(std::move(bodyUpload)),
      _timeoutMs(timeoutMs),
      _redirectListener(std::move(redirectListener)),
      _useCookies(useCookies),
      _followRedirects(followRedirects) {}

QDResult HttpClientRequestBase::start() {
    // getSelf is empty when no shared pointer holds the request; the state check then fails before
    // anything is parsed.
    const std::shared_ptr<HttpClientRequestBase> self = getSelf();
    QD_CHECK_STATE(self != nullptr);
    // The shim gets this as the listener face but self only as a weak pointer, so the parse it is
    // handed to does not keep the request alive.
    const auto shim = std::make_shared<HttpUriParseListenerShim>(this, self);
    QDString scheme;
    QDString hostPort;
    io::ffo::CFFOAddressSet servers;
    QDString resource;
    bool parsed = false;
    // An address that does not parse is reported by the session, later, as it always was.
    QD_RETURN_IF_ERROR(http::HttpSessionProvider::parseUri(_session, _currentUri, shim, parsed, scheme,
                                                           hostPort, servers, resource));
    if (parsed) {
        // The address in its one form (JHttpUrl::toString), from the pieces the parse made of it.
        _currentUri = scheme;
        _currentUri += "://";
        _currentUri += hostPort;
        _currentUri += resource;
    }
    // Recorded even when the parse failed, then in the form given; handleRedirect compares later
    // targets against these exact bytes.
    _visitedUris.insert(_currentUri.c_str());
    if (parsed) {
        // useAddress returns its failure rather than telling the listener, so start has the
        // session deliver it on the worker; start itself still answers eNoError unless that
        // hand-over is refused.
        const QDResult used = useAddress(scheme, hostPort, servers, resource);
        if (used._isQDResultError()) {
            // The caller hears of the request on the session's worker only, never on its own thread.
            QD_RETURN_IF_ERROR(http::HttpSessionProvider::reportUriFailureAsync(_session, used, shim));
        }
    }
    return QDError::eNoError;
}

QDResult HttpClientRequestBase::onUriParsed(const QDString& scheme, const QDString& hostPort,
                                            const io::ffo::CFFOAddressSet& servers,
                                            const QDString& resource) {
    // The same step as in start, but a failure goes straight to this object's onUriParseFailure;
    // its answer is dropped and eNoError is always returned to the parse.
    const QDResult used = useAddress(scheme, hostPort, servers, resource);
    if (used._isQDResultError()) {
        static_cast<void>(onUriParseFailure(used));
    }
    return QDError::eNoError;
}

QDResult HttpClientRequestBase::useAddress(const QDString& scheme, const QDString& hostPort,
                                           const io::ffo::CFFOAddressSet& servers, const QDString& resource) {
    {
        // A cancel on another thread either comes first, so nothing is kept or made, or waits
        // until the new address, host, uri and factory are all in place.
        QDMutexLock lock(_mutex);
        if (_isCancelled) {
            return QDError::eNoError;
        }
        _addressSet = servers;
        _request.host = hostPort;
        _request.uri = resource;
        http::HttpSessionProvider provider;
        // A failed lookup is returned as is; a lookup that succeeds but leaves the factory empty
        // becomes eNotFound.
        const QDResult found = provider.getIoProviderFactory(scheme, _providerFactory);
        if (found._isQDResultError()) {
            return found;
        }
        if (_providerFactory == nullptr) {
            return QD_ERROR_OCCURRED(QDError::eNotFound);
        }
    }
    return createInnerRequest();
}

bool HttpClientRequestBase::handleRedirect(const http::HttpResponse& response, QDResult& result) {
    // result starts as success, so every early false that leaves it alone makes the answer itself
    // the outcome: not a redirect status, redirects off, cancelled, a body that cannot rewind, a
    // listener declining, another scheme without a listener, or start refusing.
    result = QDResult(QDError::eNoError);
    if (!isRedirectStatus(response) || !_followRedirects) {
        return false;
    }
    {
        QDMutexLock lock(_mutex);
        if (_isCancelled) {
            // The answer was on its way when the caller cancelled: it ends the request.
            return false;
        }
    }
    QDString location;
    // Location present, parseable and absolute, then the count: each failure becomes result before
    // any state of the request has changed.
    if (!findLocation(response, location)) {
        result = QDResult(QDError::eBadProtocol, "Missing location for redirect", QD_LOCATION);
        return false;
    }
    const sockets::jhttp::JHttpUrlParser target(location);
    if (!target.isValid()) {
        result = QDResult(QDError::eBadFormat, "Malformed redirect location URL", QD_LOCATION);
        return false;
    }
    if (target.host.getLength() == 0) {
        result = QDResult(QDError::eBadFormat, "Redirect location not absolute URL", QD_LOCATION);
        return false;
    }
    // With kMaxRedirects 20, redirects answered while the count is 0 to 19 are followed, so the
    // 21st redirect answer fails here after 21 inner requests in all.
    if (_redirectCount >= kMaxRedirects) {
        // The visited set bounds nothing when every address is new.
        result = QDResult(QDError::eBadSequence, "Too many redirects", QD_LOCATION);
        return false;
    }

    const int32_t status = response.statusCode;
    // Example: a POST answered 303 goes on as a GET without body or body headers; a GET or HEAD
    // keeps its method, and 301 and 307 keep method and body. The visited set then holds only the
    // current address, so a later redirect back to it is still a loop.
    if ((status == kFound || status == kSeeOther) && _request.method != kGet && _request.method != kHead) {
        _request.method = kGet;
        _bodyUpload.reset();
        dropBodyHeaders();
        _visitedUris.clear();
        _visitedUris.insert(_currentUri.c_str());
    }
    // After a 302 or 303 that dropped the body there is nothing to rewind. Otherwise the kept body
    // must start from its first byte again, and a failure only logs a warning, leaving result at
    // success so the caller gets the redirect answer.
    const QDResult rewound = rewindBody();
    if (rewound._isQDResultError()) {
        qdLogResult(QDLogLevel::eWarning, nullptr, rewound,
                    "Cannot follow %u redirect since the request body cannot be rewound",
                    static_cast<unsigned>(status));
        return false;
    }

    const QDString next = target.toString();
    if (_visitedUris.count(next.c_str()) != 0) {
        result = QDResult(QDError::eBadSequence, "Redirect loop detected", QD_LOCATION);
        return false;
    }
    const sockets::jhttp::JHttpUrlParser current(_currentUri);
    // A listener's answer alone decides, across schemes too: eYes or eNoError follow, and anything
    // else makes the answer the outcome. Without one, only a redirect that keeps the scheme is
    // followed.
    if (_redirectListener != nullptr) {
        const QDResultCode answer =
            _redirectListener->shouldFollowRedirect(static_cast<uint32_t>(status), location).getCode();
        if (answer != QDStatus::eYes && answer != QDError::eNoError) {
            return false;
        }
    } else if (current.scheme != target.scheme) {
        return false;
    }
    // Reached for https to http only when the listener allowed it; with no factory for http, the
    // failure gets this text instead of the later lookup's.
    if (current.scheme == "https" && target.scheme == "http" && !isSchemeServed(target.scheme)) {
        // Allowed, but nothing serves plain HTTP: said in the caller's words rather than the registry's.
        result = QDResult(QDError::eNotFound, "Redirect to plain HTTP refused", QD_LOCATION);
        return false;
    }

    // Plain field equality, so server.test to server.test:8443 is another origin; the credential
    // headers stay dropped for every later hop, even one back to the first origin.
    if (!sameOrigin(current, target)) {
        dropCredentials();
    }
    // Count and address change only once the redirect is certain; start then parses, records and
    // makes the next inner request, reporting its failures later, and only start's own refusal
    // turns into false with result still success.
    ++_redirectCount;
    _currentUri = next;
    return !start()._isQDResultError();
}

// Never cleared; cancelInner calls it with _mutex already held, which the recursive mutex allows.
void HttpClientRequestBase::markCancelled() {
    QDMutexLock lock(_mutex);
    _isCancelled = true;
}

bool HttpClientRequestBase::isCancelled() {
    QDMutexLock lock(_mutex);
    return _isCancelled;
}

bool HttpClientRequestBase::isRedirectStatus(const http::HttpResponse& response) {
    const int32_t status = response.statusCode;
    return status == kMovedPermanently || status == kFound || status == kSeeOther ||
           status == kTemporaryRedirect;
}

bool HttpClientRequestBase::findLocation(const http::HttpResponse& response, QDString& location) {
    // Looked up under the lower-case name; the header interpreter decides how case and several
    // matching headers are handled.
    return sockets::jhttp::JHttpHeaderInterpreter(response.headers).getHeader("location", location);
}

QDResult HttpClientRequestBase::rewindBody() {
    if (_bodyUpload == nullptr) {
        return QDError::eNoError;
    }
    // An upload whose internal face has no source reader is the empty body; every other upload,
    // including one without the internal face, gets a new reader that is rewound.
    const auto internal = std::dynamic_pointer_cast<http::IHttpBodyUploadInternal>(_bodyUpload);
    if (internal != nullptr && internal->getSourceReader() == nullptr) {
        // The empty body: nothing was read, so nothing has to start again.
        return QDError::eNoError;
    }
    http::IHttpBodyReaderPtr reader;
    // The reader is made only to rewind the shared source; its error passes up, and handleRedirect
    // turns it into a warning.
    QD_RETURN_IF_ERROR(_bodyUpload->createBodyReader(reader));
    QD_CHECK_STATE(reader != nullptr);
    QD_RETURN_IF_ERROR(reader->rewind());
    return QDError::eNoError;
}

void HttpClientRequestBase::dropBodyHeaders() {
    removeHeaders(_request.headers, kBodyHeaders, sizeof(kBodyHeaders) / sizeof(kBodyHeaders[0]));
}

void HttpClientRequestBase::dropCredentials() {
    removeHeaders(_request.headers, kCredentialHeaders,
                  sizeof(kCredentialHeaders) / sizeof(kCredentialHeaders[0]));
}

bool HttpClientRequestBase::isSchemeServed(const QDString& scheme) {
    http::IHttpIoProviderFactoryPtr factory;
    http::HttpSessionProvider provider;
    // Asked of a new provider, apart from _providerFactory, so the answer is the registry's for
    // this scheme now rather than the last parse's.
    return !provider.getIoProviderFactory(scheme, factory)._isQDResultError() && factory != nullptr;
}

bool HttpClientRequestBase::sameOrigin(const sockets::jhttp::JHttpUrl& a, const sockets::jhttp::JHttpUrl& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

HttpClientRequestBase::HttpUriParseListenerShim::HttpUriParseListenerShim(
    http::IHttpUriParseListener* face, std::weak_ptr<HttpClientRequestBase> request)
    : forwarder_(face, std::move(request)) {}

QDResult HttpClientRequestBase::HttpUriParseListenerShim::onUriParsed(const QDString& scheme,
                                                                      const QDString& hostPort,
                                                                      const io::ffo::CFFOAddressSet& servers,
                                                                      const QDString& resource) {
    // The forwarder calls face only while the weak pointer locks; once the request has gone, the
    // parse gets eBadState without text.
    return forwarder_.forward([&](http::IHttpUriParseListener& face) {
        return face.onUriParsed(scheme, hostPort, servers, resource);
    });
}

QDResult HttpClientRequestBase::HttpUriParseListenerShim::onUriParseFailure(const QDResult& failure) {
    return forwarder_.forward(
        [&](http::IHttpUriParseListener& face) { return face.onUriParseFailure(failure); });
}

}  // namespace comm::httpclient
