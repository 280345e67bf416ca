// The entry point of the client sessions. Its statics make and drop the process-wide shared client
// session, which lies over the shared HTTP session without owning it; they are called only by the
// library's start and stop sequence, one thread at a time. Its instances are stateless facades made
// for one call: they make client sessions over any HTTP session and hand out the shared one; any
// thread.
#pragma once

#include "comm/http/IHttpSessionOpaque.h"
#include "comm/httpclient/IHttpClientSession.h"
#include "comm/httpclient/IHttpClientSessionProvider.h"
#include "qdrt/core/QDResult.h"

namespace comm::httpclient {

class HttpClientSessionProvider : public IHttpClientSessionProvider {
public:
    // Makes the shared client session over the shared HTTP session as it is now (empty before the
    // HTTP layer's initialize): 2011 "Shared HTTP client session already initialized" while one
    // exists (which is kept), 2004 when it cannot be made.
    static QDResult initialize();
    // Forgets the shared client session; the HTTP session under it keeps running.
    static void terminate();

    // A client session over session; 2004 when it cannot be made, clientSession then untouched.
    QDResult createClientSession(const http::IHttpSessionOpaquePtr& session, bool ownsSession,
                                 IHttpClientSessionPtr& clientSession) override;
    // The shared client session, empty before initialize and after terminate; always 2000.
    QDResult getSharedClientSession(IHttpClientSessionPtr& clientSession) override;

private:
    // A new client session into clientSession; 2004 when memory runs out, clientSession untouched.
    static QDResult makeClientSession(const http::IHttpSessionOpaquePtr& session, bool ownsSession,
                                      IHttpClientSessionPtr& clientSession);

    // Process-wide, unguarded: see the opening comment. Empty outside initialize ... terminate; its
    // static destruction releases it at the process's exit.
    static IHttpClientSessionPtr _sharedClientSession;
};

}  // namespace comm::httpclient
