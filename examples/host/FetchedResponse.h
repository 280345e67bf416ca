// The outcome of one request, as the library delivers it on its notification thread: the status, the
// body and the "Location" header of a response, or the failure's code and reason. Read after done.wait().
#pragma once

#include <vantor/vantor.h>

#include <string>

#include "Completion.h"

class FetchedResponse : public vantor::http::IHttpSimpleResponseHandler {
public:
    void onResponseReceived(vantor::http::IHttpResponse* response, const void* data, size_t size) override {
        status = response->code();
        body.assign(static_cast<const char*>(data), size);
        vantor::types::RefPtr<vantor::http::IHttpHeaders> headers;
        vantor::types::RefPtr<vantor::types::IString> found;
        if (response->getHeaders(headers.ref()) == vantor::kRCodeSuccess &&
            headers->getFirstNamedHeader("Location", found.ref()) == vantor::kRCodeSuccess) {
            location = found->c_str();
        }
        done.complete();
    }
    void onFailure(vantor::types::IResult* result) override {
        failure = result->code();
        reason = result->reason();
        done.complete();
    }

    Completion done;
    unsigned status = 0;  // 0 unless a response came
    std::string body;
    std::string location;       // empty without the header
    vantor::RCode failure = 0;  // 0 unless the request failed
    std::string reason;
};
