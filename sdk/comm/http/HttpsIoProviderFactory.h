// The I/O provider factory of the "https" scheme: makes exchange, file-download and push-stream
// providers bound to a session of this layer and the server agent of a server address set in it.
// Stateless; one serves every session; any thread.
#pragma once

#include "comm/http/IHttpIoProviderFactory.h"

namespace comm::http {

class HttpsIoProviderFactory : public IHttpIoProviderFactory {
public:
    // The provider, once it reserved the agent of servers in the session behind session: 2000;
    // 2005 when session is not a handle of this layer's sessions; the reservation's failure (2035
    // once the session is shut down) passed up, nothing handed out.
    QDResult createExchangeProvider(const IHttpSessionOpaquePtr& session,
                                    const io::ffo::CFFOAddressSet& servers,
                                    IHttpExchangeProviderPtr& provider) override;
    // The same for file downloads and for push-stream downloads.
    QDResult createFileDownloadProvider(const IHttpSessionOpaquePtr& session,
                                        const io::ffo::CFFOAddressSet& servers,
                                        IHttpFileDownloadProviderPtr& provider) override;
    QDResult createPushStreamDownloadProvider(const IHttpSessionOpaquePtr& session,
                                              const io::ffo::CFFOAddressSet& servers,
                                              IHttpPushStreamDownloadProviderPtr& provider) override;
    // 2018 always.
    QDResult createUnsupportedProvider() override;
};

}  // namespace comm::http
