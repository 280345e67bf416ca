// The entry point of the HTTP session layer. Its statics make and end the one process-wide shared
// session and keep the I/O provider factories by scheme; they are called only by the library's
// start and stop sequence, one thread at a time, before and after every other use. Its instances
// are stateless facades over them (IHttpSessionProvider), made for one call and dropped after it,
// usable from any thread: they hand out the shared session, make private ones, look up factories,
// parse addresses and make request bodies.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "comm/http/IHttpBodyComposer.h"
#include "comm/http/IHttpBodyReader.h"
#include "comm/http/IHttpBodyUpload.h"
#include "comm/http/IHttpIoProviderFactory.h"
#include "comm/http/IHttpSessionOpaque.h"
#include "comm/http/IHttpSessionProvider.h"
#include "comm/http/IHttpUriParseListener.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/IAsyncBufferReader.h"
#include "sockets/jscheduler/IAsyncSourceReader.h"

namespace comm::http {

class HttpSession;

class HttpSessionProvider : public IHttpSessionProvider {
public:
    // Makes and starts the shared session on the network instance: 2011 "Shared HTTP session
    // already initialized" while there is one (which keeps working), the start's failure passed up
    // (nothing is kept, so it may be called again).
    static QDResult initialize(uint32_t networkInstance);
    // Shuts the shared session down and forgets it; nothing when there is none.
    static void terminate();
    // Keeps factory under scheme, matched byte for byte, replacing an earlier one.
    static void registerIoProviderFactory(const QDString& scheme, const IHttpIoProviderFactoryPtr& factory);

    // The shared session, empty before initialize and after terminate; always 2000.
    QDResult getSharedSession(IHttpSessionOpaquePtr& session) override;
    // A new session with a scheduler thread of its own: the start's failure passed up, nothing
    // handed out.
    QDResult createSession(uint32_t networkInstance, IHttpSessionOpaquePtr& session) override;
    // A new session on the existing scheduler schedulerId, which it leaves running at its end.
    QDResult createSession(uint32_t networkInstance, int32_t schedulerId,
                           IHttpSessionOpaquePtr& session) override;
    // The factory under exactly scheme; 2008 "Unsupported URI scheme "<scheme>"",
    // factory untouched, when there is none.
    QDResult getIoProviderFactory(const QDString& scheme, IHttpIoProviderFactoryPtr& factory) override;
    // Splits an http or https address (HttpUriParser::parseAbsoluteUri): 2017 with its reason,
    // after writing only what was checked before it.
    QDResult parseAbsoluteUri(const QDString& uri, QDString& scheme, QDString& hostPort,
                              io::ffo::CFFOAddressSet& servers, QDString& resource) override;
    // Queues the parse on session, which must be one of this layer's (2018 otherwise); the
    // session's result.
    QDResult parseUriAsync(const IHttpSessionOpaquePtr& session, const QDString& uri,
                           const IHttpUriParseListenerPtr& listener) override;
    // The parse of session's HttpSession::parseUri: at once when uri parses, else reported to
    // listener later; session as for parseUriAsync.
    static QDResult parseUri(const IHttpSessionOpaquePtr& session, const QDString& uri,
                             const IHttpUriParseListenerPtr& listener, bool& parsed, QDString& scheme,
                             QDString& hostPort, io::ffo::CFFOAddressSet& servers, QDString& resource);
    // Session's HttpSession::reportUriFailureAsync; session as for parseUriAsync.
    static QDResult reportUriFailureAsync(const IHttpSessionOpaquePtr& session, const QDResult& failure,
                                          const IHttpUriParseListenerPtr& listener);
    // Each hands out a new body only on success; a reader that cannot be set up passes its failure
    // up. The empty body has no source.
    QDResult createEmptyBodyUpload(IHttpBodyUploadPtr& upload) override;
    // A copy of block, read in pieces of kUploadPieceBytes.
    QDResult createMemoryBodyUpload(const QDMemBlock& block, IHttpBodyUploadPtr& upload) override;
    // The file at path, opened now (2008 when it does not exist), read on a "StreamRetriever" thread.
    QDResult createFileBodyUpload(const QDString& path, IHttpBodyUploadPtr& upload) override;
    // The caller's reader (2005 when null), read on a "StreamRetriever" thread.
    QDResult createStreamBodyUpload(const IHttpBodyReaderPtr& reader, IHttpBodyUploadPtr& upload) override;
    // A composer with an empty composite body.
    QDResult createBodyComposer(IHttpBodyComposerPtr& composer) override;

    // The piece size of memory bodies and the buffer size of the retrievers (4096 bytes).
    static constexpr uint32_t kUploadPieceBytes = 4096;
    // The buffers of a retriever's pool (8).
    static constexpr uint32_t kRetrieverBuffers = 8;

private:
    // A message body over source.
    static IHttpBodyUploadPtr uploaderOver(const sockets::jscheduler::IAsyncSourceReaderPtr& source);
    // A stream retriever over stream with kRetrieverBuffers buffers of kUploadPieceBytes; its
    // failure passes up.
    static QDResult retrieverOver(const sockets::jscheduler::IAsyncBufferReaderPtr& stream,
                                  sockets::jscheduler::IAsyncSourceReaderPtr& source);

    // The session inside a handle of this layer: 2005 for none, 2018 for a handle of another kind.
    static QDResult sessionOf(const IHttpSessionOpaquePtr& session, HttpSession*& inner);
    // A started session, wrapped in its handle; the start's failure passed up, nothing handed out.
    // Without a schedulerId the session gets a scheduler of its own.
    static QDResult makeSession(uint32_t networkInstance, std::optional<int32_t> schedulerId,
                                IHttpSessionOpaquePtr& session);

    // Process-wide, unguarded: see the opening comment. Empty outside initialize ... terminate.
    static IHttpSessionOpaquePtr _sharedSession;
    // By scheme, its bytes as the key ("https" and "HTTPS" differ); filled at start, kept to the end.
    static std::map<std::string, IHttpIoProviderFactoryPtr> _ioProviderFactories;
};

}  // namespace comm::http
