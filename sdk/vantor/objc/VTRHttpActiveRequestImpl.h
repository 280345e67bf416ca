// The binding's sent request: one reference to the public handle and the wrappers of the send's
// redirect delegate (may be empty), response delegate and body streams, which the public session calls
// through plain pointers. Public is VTRHttpSimpleActiveRequest or VTRHttpStreamActiveRequest, Handler the
// matching wrapper. Any thread.
#pragma once

#include <vantor/http/IHttpActiveRequest.h>
#include <vantor/objc/VTRHttpSimpleActiveRequest.h>
#include <vantor/objc/VTRHttpStreamActiveRequest.h>
#include <vantor/types/RefPtr.h>

#include <memory>
#include <utility>
#include <vector>

#include "vantor/http/HttpContentStream.h"
#include "vantor/http/HttpRedirectCallback.h"
#include "vantor/http/HttpSimpleResponseHandler.h"
#include "vantor/http/HttpStreamResponseHandler.h"

namespace vantor::objc {

template <class Public, class Handler>
class VTRHttpActiveRequestImpl : public Public {
public:
    // The fixed text of a missing handle.
    static constexpr char kMissing[] = "The HTTP active request is NULL";

    VTRHttpActiveRequestImpl(vantor::types::RefPtr<vantor::http::IHttpActiveRequest> httpActiveRequest,
                             std::shared_ptr<vantor::http::HttpRedirectCallback> redirect,
                             std::shared_ptr<Handler> handler,
                             std::vector<std::shared_ptr<vantor::http::HttpContentStream>> streams)
        : _redirect(std::move(redirect)),
          _handler(std::move(handler)),
          _streams(std::move(streams)),
          _httpActiveRequest(std::move(httpActiveRequest)) {}

    // The library calls the delegates through plain pointers, which go with this object: the request
    // is aborted first, where a public handle let go of would keep it running (no effect once ended).
    ~VTRHttpActiveRequestImpl() override { _httpActiveRequest->abort(); }
    VTRHttpActiveRequestImpl(const VTRHttpActiveRequestImpl&) = delete;
    VTRHttpActiveRequestImpl& operator=(const VTRHttpActiveRequestImpl&) = delete;

    vantor::http::IHttpActiveRequest* get() const override { return _httpActiveRequest.get(); }
    void abort() override { _httpActiveRequest->abort(); }

private:
    // Declared before the handle, so that the handle goes first, before the delegates.
    const std::shared_ptr<vantor::http::HttpRedirectCallback> _redirect;  // empty without redirect delegate
    const std::shared_ptr<Handler> _handler;                              // never empty
    const std::vector<std::shared_ptr<vantor::http::HttpContentStream>> _streams;      // of a binding request
    const vantor::types::RefPtr<vantor::http::IHttpActiveRequest> _httpActiveRequest;  // never null
};

using VTRHttpSimpleActiveRequestImpl =
    VTRHttpActiveRequestImpl<VTRHttpSimpleActiveRequest, vantor::http::HttpSimpleResponseHandler>;
using VTRHttpStreamActiveRequestImpl =
    VTRHttpActiveRequestImpl<VTRHttpStreamActiveRequest, vantor::http::HttpStreamResponseHandler>;

}  // namespace vantor::objc
