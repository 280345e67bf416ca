// The entry point of the HTTP session layer: the shared session and new ones, the provider
// factories by scheme, address parsing, and the request bodies. A stateless facade made for one
// call; any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/http/IHttpBodyComposer.h"
#include "comm/http/IHttpBodyReader.h"
#include "comm/http/IHttpBodyUpload.h"
#include "comm/http/IHttpIoProviderFactory.h"
#include "comm/http/IHttpSessionOpaque.h"
#include "comm/http/IHttpUriParseListener.h"
#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace comm::io::ffo {
class CFFOAddressSet;
}  // namespace comm::io::ffo

namespace comm::http {

class CHttpSessionProviderRpcBase : public QDObjectId<void> {};

class IHttpSessionProvider : public CHttpSessionProviderRpcBase {
public:
    // The process-wide shared session; empty before the layer is initialised.
    virtual QDResult getSharedSession(IHttpSessionOpaquePtr& session) = 0;
    // A new session on the network instance with a scheduler thread of its own.
    virtual QDResult createSession(uint32_t networkInstance, IHttpSessionOpaquePtr& session) = 0;
    // A new session on the network instance that runs on the existing scheduler schedulerId.
    virtual QDResult createSession(uint32_t networkInstance, int32_t schedulerId,
                                   IHttpSessionOpaquePtr& session) = 0;
    // The factory registered for scheme; 2008 "Unsupported URI scheme "<scheme>"",
    // factory untouched, when there is none.
    virtual QDResult getIoProviderFactory(const QDString& scheme, IHttpIoProviderFactoryPtr& factory) = 0;
    // Splits an absolute address at once into scheme, host-and-port, one-server address set and
    // resource; 2017 when it cannot be used.
    virtual QDResult parseAbsoluteUri(const QDString& uri, QDString& scheme, QDString& hostPort,
                                      io::ffo::CFFOAddressSet& servers, QDString& resource) = 0;
    // Starts the same split on the session's scheduler; the outcome reaches the listener.
    virtual QDResult parseUriAsync(const IHttpSessionOpaquePtr& session, const QDString& uri,
                                   const IHttpUriParseListenerPtr& listener) = 0;
    // A body of no bytes.
    virtual QDResult createEmptyBodyUpload(IHttpBodyUploadPtr& upload) = 0;
    // A body over a copy of block.
    virtual QDResult createMemoryBodyUpload(const QDMemBlock& block, IHttpBodyUploadPtr& upload) = 0;
    // A body read from the file at path.
    virtual QDResult createFileBodyUpload(const QDString& path, IHttpBodyUploadPtr& upload) = 0;
    // A body pulled from the caller's reader.
    virtual QDResult createStreamBodyUpload(const IHttpBodyReaderPtr& reader, IHttpBodyUploadPtr& upload) = 0;
    // A composer of several bodies.
    virtual QDResult createBodyComposer(IHttpBodyComposerPtr& composer) = 0;
};

using IHttpSessionProviderPtr = std::shared_ptr<IHttpSessionProvider>;

}  // namespace comm::http
