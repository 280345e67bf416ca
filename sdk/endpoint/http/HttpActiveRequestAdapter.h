// The public handle of a sent request (vantor::http::IHttpActiveRequest) over the session layer's
// handle of it: an exchange (HttpActiveRequestExchangeAdapter) or a push-stream download
// (HttpActiveRequestPushStreamDownloadAdapter). Keeps that handle, and so the request, alive while the
// host holds it; released without an abort, it hands the request to the keeper, which keeps it running
// until its handler has heard the end. abort cancels the request: no outcome is posted afterwards.
// Made with count 0 (see RefCounted); any thread.
#pragma once

#include <vantor/http/IHttpActiveRequest.h>

#include <atomic>
#include <memory>
#include <utility>

#include "comm/http/IHttpExchange.h"
#include "comm/http/IHttpPushStreamDownload.h"
#include "endpoint/http/HttpOperationKeeper.h"
#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::http {

template <class Handle>
class HttpActiveRequestAdapter : public sdk::api::types::RefCounted<vantor::http::IHttpActiveRequest> {
public:
    // keeper is the one of the request's response adapter; never null.
    explicit HttpActiveRequestAdapter(std::shared_ptr<HttpOperationKeeper> keeper)
        : keeper_(std::move(keeper)) {}
    ~HttpActiveRequestAdapter() override {
        if (handle_ != nullptr && !aborted_) {
            keeper_->keep(std::move(handle_));
        }
    }
    HttpActiveRequestAdapter(const HttpActiveRequestAdapter&) = delete;
    HttpActiveRequestAdapter& operator=(const HttpActiveRequestAdapter&) = delete;

    // Set once the request has been started, before the handle is handed out.
    void setHandle(std::shared_ptr<Handle> handle) { handle_ = std::move(handle); }

    // The session layer's answer to the cancel does not change what the host sees.
    void abort() override {
        aborted_ = true;
        if (handle_ != nullptr) {
            static_cast<void>(handle_->cancel());
        }
    }

private:
    const std::shared_ptr<HttpOperationKeeper> keeper_;  // never null
    std::shared_ptr<Handle> handle_;                     // empty until setHandle
    std::atomic<bool> aborted_{false};                   // abort ran: the handle goes with the host's
};

using HttpActiveRequestExchangeAdapter = HttpActiveRequestAdapter<comm::http::IHttpExchange>;
using HttpActiveRequestPushStreamDownloadAdapter =
    HttpActiveRequestAdapter<comm::http::IHttpPushStreamDownload>;

}  // namespace endpoint::http
