/*
 * Keeps two process-wide statics, the shared session handle and the scheme-keyed factory map, and
 * turns every other call into a short chain of builders. Sessions are made by makeSession, which
 * starts an HttpSession on its own or on a given scheduler and only then wraps it in an
 * HttpSessionExternal; the parse calls go the other way, through sessionOf, from such a handle
 * back to its HttpSession. Every body upload is an HttpMessageUploader: a memory block is read by
 * a block reader directly, while a file or a caller's reader is first put behind a buffered stream
 * retriever by retrieverOver.
 */
#include "comm/http/HttpSessionProvider.h"

#include <memory>

#include "comm/http/HttpBodyComposer.h"
#include "comm/http/HttpBodyReader.h"
#include "comm/http/HttpMessageUploader.h"
#include "comm/http/HttpSession.h"
#include "comm/http/HttpSessionExternal.h"
#include "comm/http/HttpUriParser.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/JAsyncBlockReader.h"
#include "sockets/jscheduler/JAsyncBufferFileReader.h"
#include "sockets/jscheduler/JAsyncBufferedStreamRetriever.h"

namespace comm::http {

IHttpSessionOpaquePtr HttpSessionProvider::_sharedSession;
std::map<std::string, IHttpIoProviderFactoryPtr> HttpSessionProvider::_ioProviderFactories;

QDResult HttpSessionProvider::initialize(uint32_t networkInstance) {
    if (_sharedSession != nullptr) {
        return QDResult(QDError::eTooMany, "Shared HTTP session already initialized", QD_LOCATION);
    }
    // The static is assigned only after makeSession succeeds, so a failed start leaves it empty
    // and a later initialize is not refused.
    IHttpSessionOpaquePtr session;
    QD_RETURN_IF_ERROR(makeSession(networkInstance, std::nullopt, session));
    _sharedSession = session;
    return QDError::eNoError;
}

void HttpSessionProvider::terminate() {
    // Taken out first: the handle's release ends the session, and nothing may find it meanwhile.
    const IHttpSessionOpaquePtr session = std::move(_sharedSession);
    _sharedSession.reset();
    if (session != nullptr) {
        // Always 2000.
        static_cast<void>(session->shutdown());
    }
}

void HttpSessionProvider::registerIoProviderFactory(const QDString& scheme,
                                                    const IHttpIoProviderFactoryPtr& factory) {
    // The key is the text up to the first NUL byte via c_str; getIoProviderFactory builds its key
    // the same way, and operator[] overwrites an earlier factory under the same key.
    _ioProviderFactories[std::string(scheme.c_str())] = factory;
}

QDResult HttpSessionProvider::getSharedSession(IHttpSessionOpaquePtr& session) {
    // The caller shares the handle, but terminate still shuts the session down while such copies
    // live; their later calls then meet the session's after-shutdown answers.
    session = _sharedSession;
    return QDError::eNoError;
}

QDResult HttpSessionProvider::createSession(uint32_t networkInstance, IHttpSessionOpaquePtr& session) {
    QD_RETURN_IF_ERROR(makeSession(networkInstance, std::nullopt, session));
    return QDError::eNoError;
}

QDResult HttpSessionProvider::createSession(uint32_t networkInstance, int32_t schedulerId,
                                            IHttpSessionOpaquePtr& session) {
    QD_RETURN_IF_ERROR(makeSession(networkInstance, schedulerId, session));
    return QDError::eNoError;
}

QDResult HttpSessionProvider::getIoProviderFactory(const QDString& scheme,
                                                   IHttpIoProviderFactoryPtr& factory) {
    const auto found = _ioProviderFactories.find(std::string(scheme.c_str()));
    if (found == _ioProviderFactories.end()) {
        // The text names the scheme: a host that asked for "http" learns that only "https" is served.
        return QDResult(QDError::eNotFound, ("Unsupported URI scheme \"" + scheme + "\"").c_str(),
                        QD_LOCATION);
    }
    factory = found->second;
    return QDError::eNoError;
}

QDResult HttpSessionProvider::parseAbsoluteUri(const QDString& uri, QDString& scheme, QDString& hostPort,
                                               io::ffo::CFFOAddressSet& servers, QDString& resource) {
    // Needs no session: the parse runs at once on the calling thread.
    QD_RETURN_IF_ERROR(HttpUriParser::parseAbsoluteUri(uri, scheme, hostPort, servers, resource));
    return QDError::eNoError;
}

QDResult HttpSessionProvider::parseUriAsync(const IHttpSessionOpaquePtr& session, const QDString& uri,
                                            const IHttpUriParseListenerPtr& listener) {
    // The raw pointer stays valid for the call because the caller's handle holds the
    // HttpSessionExternal, which holds the session by shared pointer.
    HttpSession* inner = nullptr;
    QD_RETURN_IF_ERROR(sessionOf(session, inner));
    QD_RETURN_IF_ERROR(inner->parseUriAsync(uri, listener));
    return QDError::eNoError;
}

QDResult HttpSessionProvider::parseUri(const IHttpSessionOpaquePtr& session, const QDString& uri,
                                       const IHttpUriParseListenerPtr& listener, bool& parsed,
                                       QDString& scheme, QDString& hostPort, io::ffo::CFFOAddressSet& servers,
                                       QDString& resource) {
    HttpSession* inner = nullptr;
    QD_RETURN_IF_ERROR(sessionOf(session, inner));
    QD_RETURN_IF_ERROR(inner->parseUri(uri, listener, parsed, scheme, hostPort, servers, resource));
    return QDError::eNoError;
}

QDResult HttpSessionProvider::reportUriFailureAsync(const IHttpSessionOpaquePtr& session,
                                                    const QDResult& failure,
                                                    const IHttpUriParseListenerPtr& listener) {
    HttpSession* inner = nullptr;
    QD_RETURN_IF_ERROR(sessionOf(session, inner));
    QD_RETURN_IF_ERROR(inner->reportUriFailureAsync(failure, listener));
    return QDError::eNoError;
}

QDResult HttpSessionProvider::sessionOf(const IHttpSessionOpaquePtr& session, HttpSession*& inner) {
    QD_CHECK_PARAMETER(session != nullptr);
    // A handle of another IHttpSessionOpaque implementation fails the cast and gets
    // eNotImplemented instead of a session.
    const auto* external = dynamic_cast<const HttpSessionExternal*>(session.get());
    if (external == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotImplemented);
    }
    inner = external->getSession().get();
    return QDError::eNoError;
}

QDResult HttpSessionProvider::createEmptyBodyUpload(IHttpBodyUploadPtr& upload) {
    // No source reader is set, which is how the uploader carries an empty body.
    upload = std::make_shared<HttpMessageUploader>();
    return QDError::eNoError;
}

QDResult HttpSessionProvider::createMemoryBodyUpload(const QDMemBlock& block, IHttpBodyUploadPtr& upload) {
    const auto source = std::make_shared<sockets::jscheduler::JAsyncBlockReader>();
    // The block is read in pieces of 4096 bytes; a failing initialize leaves upload untouched.
    QD_RETURN_IF_ERROR(source->initialize(block, kUploadPieceBytes));
    upload = uploaderOver(source);
    return QDError::eNoError;
}

QDResult HttpSessionProvider::createFileBodyUpload(const QDString& path, IHttpBodyUploadPtr& upload) {
    const auto file = std::make_shared<sockets::jscheduler::JAsyncBufferFileReader>();
    // The file is opened before any retriever is built, so a missing file fails with nothing else
    // made.
    QD_RETURN_IF_ERROR(file->open(path));
    sockets::jscheduler::IAsyncSourceReaderPtr source;
    QD_RETURN_IF_ERROR(retrieverOver(file, source));
    upload = uploaderOver(source);
    return QDError::eNoError;
}

QDResult HttpSessionProvider::createStreamBodyUpload(const IHttpBodyReaderPtr& reader,
                                                     IHttpBodyUploadPtr& upload) {
    QD_CHECK_PARAMETER(reader != nullptr);
    sockets::jscheduler::IAsyncSourceReaderPtr source;
    // HttpBodyReader adapts the caller's reader to the buffer-reader form that retrieverOver
    // takes.
    QD_RETURN_IF_ERROR(retrieverOver(std::make_shared<HttpBodyReader>(reader), source));
    upload = uploaderOver(source);
    return QDError::eNoError;
}

QDResult HttpSessionProvider::createBodyComposer(IHttpBodyComposerPtr& composer) {
    const auto made = std::make_shared<HttpBodyComposer>();
    // The composer is handed out only once its initialize succeeds; otherwise composer stays as it
    // was.
    QD_RETURN_IF_ERROR(made->initialize());
    composer = made;
    return QDError::eNoError;
}

QDResult HttpSessionProvider::makeSession(uint32_t networkInstance, std::optional<int32_t> schedulerId,
                                          IHttpSessionOpaquePtr& session) {
    const auto made = std::make_shared<HttpSession>();
    // The instance-wide forms pass nullopt and get a scheduler of their own; only the second
    // createSession passes an identifier.
    if (schedulerId.has_value()) {
        QD_RETURN_IF_ERROR(made->start(networkInstance, *schedulerId));
    } else {
        QD_RETURN_IF_ERROR(made->start(networkInstance));
    }
    // Wrapped only after a successful start; on failure no handle exists, so the handle's shutdown
    // never runs and the session is released with made.
    session = std::make_shared<HttpSessionExternal>(made);
    return QDError::eNoError;
}

IHttpBodyUploadPtr HttpSessionProvider::uploaderOver(
    const sockets::jscheduler::IAsyncSourceReaderPtr& source) {
    const auto uploader = std::make_shared<HttpMessageUploader>();
    // Every non-empty body shares this path, differing only in the source set here.
    uploader->setSourceReader(source);
    return uploader;
}

QDResult HttpSessionProvider::retrieverOver(const sockets::jscheduler::IAsyncBufferReaderPtr& stream,
                                            sockets::jscheduler::IAsyncSourceReaderPtr& source) {
    const auto retriever = std::make_shared<sockets::jscheduler::JAsyncBufferedStreamRetriever>();
    // With kRetrieverBuffers of kUploadPieceBytes the pool holds 8 × 4096 = 32768 bytes; an
    // initialize failure leaves source untouched.
    QD_RETURN_IF_ERROR(retriever->initialize(stream, kRetrieverBuffers, kUploadPieceBytes));
    source = retriever;
    return QDError::eNoError;
}

}  // namespace comm::http
