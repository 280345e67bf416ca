// Makes the per-server request providers of one URI scheme, each bound to the session's server
// agent for the servers given. Registered with the session provider under its scheme; held by
// shared pointer; any thread.
#pragma once

#include <memory>

#include "comm/http/IHttpExchangeProvider.h"
#include "comm/http/IHttpFileDownloadProvider.h"
#include "comm/http/IHttpPushStreamDownloadProvider.h"
#include "comm/http/IHttpSessionOpaque.h"
#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"

namespace comm::io::ffo {
class CFFOAddressSet;
}  // namespace comm::io::ffo

namespace comm::http {

class CHttpIoProviderFactoryRpcBase : public QDObjectId<void> {};

class IHttpIoProviderFactory : public CHttpIoProviderFactoryRpcBase {
public:
    // Each hands out a provider bound to the server agent of servers in session, which must be a
    // session of this layer.
    virtual QDResult createExchangeProvider(const IHttpSessionOpaquePtr& session,
                                            const io::ffo::CFFOAddressSet& servers,
                                            IHttpExchangeProviderPtr& provider) = 0;
    virtual QDResult createFileDownloadProvider(const IHttpSessionOpaquePtr& session,
                                                const io::ffo::CFFOAddressSet& servers,
                                                IHttpFileDownloadProviderPtr& provider) = 0;
    virtual QDResult createPushStreamDownloadProvider(const IHttpSessionOpaquePtr& session,
                                                      const io::ffo::CFFOAddressSet& servers,
                                                      IHttpPushStreamDownloadProviderPtr& provider) = 0;
    // A provider kind this system does not make: 2018 (eNotImplemented).
    virtual QDResult createUnsupportedProvider() = 0;
};

using IHttpIoProviderFactoryPtr = std::shared_ptr<IHttpIoProviderFactory>;

}  // namespace comm::http
