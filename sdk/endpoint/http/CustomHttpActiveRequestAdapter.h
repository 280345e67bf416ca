// A host's own handle of a request in flight as a public active request (vantor::http::IHttpActiveRequest):
// abort is the host's abort. Only points at the host's handle, which outlives it. Made with count 0 (see
// RefCounted); runs on the caller's thread.
#pragma once

#include <vantor/http/IHttpActiveRequest.h>
#include <vantor/http/custom/ICustomHttpActiveRequest.h>

#include "endpoint/sdk/api/types/RefCounted.h"

namespace endpoint::http {

class CustomHttpActiveRequestAdapter : public sdk::api::types::RefCounted<vantor::http::IHttpActiveRequest> {
public:
    explicit CustomHttpActiveRequestAdapter(vantor::http::custom::ICustomHttpActiveRequest* request)
        : request_(request) {}

    void abort() override { request_->abort(); }

private:
    vantor::http::custom::ICustomHttpActiveRequest* const request_;  // the host's; not owned
};

}  // namespace endpoint::http
