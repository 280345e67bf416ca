// The active request of a utility call handed to the host (vantor::http::IHttpActiveRequest): holds one
// reference to the session's active request and shares the call's response handler. Released without
// an abort, the session's request still runs to its end (see sdk::api::AcceptedOperation); an
// abort ends it and lets the handler go with it. Made with count 0 (see RefCounted); any thread.
#pragma once

#include <vantor/http/IHttpActiveRequest.h>
#include <vantor/types/RefPtr.h>

#include <memory>
#include <utility>

#include "endpoint/auth/UtilityResponseHandlerAdapterBase.h"
#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::auth::utility {

class UtilityActiveRequestAdapter : public sdk::api::types::RefCounted<vantor::http::IHttpActiveRequest> {
public:
    // Retains activeRequest, which must not be null.
    UtilityActiveRequestAdapter(vantor::http::IHttpActiveRequest* activeRequest,
                                std::shared_ptr<UtilityResponseHandlerAdapterBase> handler)
        : handler_(std::move(handler)) {
        activeRequest_.reset(activeRequest);
    }

    // Aborts the session's request.
    void abort() override { activeRequest_->abort(); }

private:
    vantor::types::RefPtr<vantor::http::IHttpActiveRequest> activeRequest_;  // never empty
    const std::shared_ptr<UtilityResponseHandlerAdapterBase> handler_;
};

}  // namespace endpoint::auth::utility
