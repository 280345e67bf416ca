// The public handle of a sent request (vantor::http::IHttpActiveRequest) over the session layer's
// handle of it: an exchange (HttpActiveRequestExchangeAdapter) or a push-stream download
// (HttpActiveRequestPushStreamDownloadAdapter). Keeps that handle, and so the request, alive while the
// host holds it; released without an abort, it parks the request with the request's accepted
// operation (its response adapter), which keeps it running until its handler has heard the end. abort
// cancels the request: no outcome is posted afterwards, and the library's stop tells it nothing. Made
// with count 0 (see RefCounted); any thread.
#pragma once

#include <vantor/http/IHttpActiveRequest.h>

#include <atomic>
#include <memory>
#include <utility>

#include "comm/http/IHttpExchange.h"
#include "comm/http/IHttpPushStreamDownload.h"
#include "endpoint/sdk/api/AcceptedOperation.h"
#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::http {

template <class Handle>
class HttpActiveRequestAdapter : public sdk::api::types::RefCounted<vantor::http::IHttpActiveRequest> {
public:
    // operation is the request's response adapter; never null.
    explicit HttpActiveRequestAdapter(std::shared_ptr<sdk::api::AcceptedOperation> operation)
        : operation_(std::move(operation)) {}
    ~HttpActiveRequestAdapter() override {
        if (handle_ != nullptr && !aborted_) {
            operation_->keep(std::move(handle_));
        }
    }
    HttpActiveRequestAdapter(const HttpActiveRequestAdapter&) = delete;
    HttpActiveRequestAdapter& operator=(const HttpActiveRequestAdapter&) = delete;

    // Set once the request has been started, before the handle is handed out.
    void setHandle(std::shared_ptr<Handle> handle) { handle_ = std::move(handle); }

    // The session layer's answer to the cancel does not change what the host sees.
    void abort() override {
        aborted_ = true;
        operation_->withdraw();
        if (handle_ != nullptr) {
            static_cast<void>(handle_->cancel());
        }
    }

private:
    const std::shared_ptr<sdk::api::AcceptedOperation> operation_;  // never null
    std::shared_ptr<Handle> handle_;                                // empty until setHandle
    std::atomic<bool> aborted_{false};  // abort ran: the handle goes with the host's
};

using HttpActiveRequestExchangeAdapter = HttpActiveRequestAdapter<comm::http::IHttpExchange>;
using HttpActiveRequestPushStreamDownloadAdapter =
    HttpActiveRequestAdapter<comm::http::IHttpPushStreamDownload>;

}  // namespace endpoint::http
