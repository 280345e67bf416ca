// Test helper: host handlers of simple and stream requests that write down every callback as a line
// ("response 404 Not Found [body]", "chunk ...", "failure 2024 <reason>") with copies of what they were
// given, and let a test wait for a number of callbacks. Any thread delivers; any thread reads.
// Header-only: for test programs, never for the library.
#pragma once

#include <vantor/http/IHttpSimpleResponseHandler.h>
#include <vantor/http/IHttpStreamResponseHandler.h>
#include <vantor/types/RefPtr.h>

#include <cstddef>
#include <string>

#include "tests/support/CallbackLog.h"

namespace endpoint::http::testing {

// How a handler writes down a response and some bytes.
inline std::string describe(vantor::http::IHttpResponse* response) {
    return std::to_string(response->code()) + " " + response->responseStatusLine();
}
inline std::string bytes(const void* data, size_t size) {
    return size == 0 ? std::string() : std::string(static_cast<const char*>(data), size);
}

using CallbackLog = qdtest::CallbackLog;

class RecordingSimpleHandler : public vantor::http::IHttpSimpleResponseHandler {
public:
    void onResponseReceived(vantor::http::IHttpResponse* response, const void* body, size_t size) override {
        kept.reset(response);
        log.add("response " + describe(response) + " [" + bytes(body, size) + "]");
    }
    void onFailure(vantor::types::IResult* result) override {
        log.add("failure " + std::to_string(result->code()) + " " + result->reason());
    }

    CallbackLog log;
    vantor::types::RefPtr<vantor::http::IHttpResponse> kept;  // the last response, retained
};

class RecordingStreamHandler : public vantor::http::IHttpStreamResponseHandler {
public:
    void onResponseHeadersReceived(vantor::http::IHttpResponse* response) override {
        log.add("headers " + describe(response));
    }
    void onResponseBodyDataChunkReceived(const void* data, size_t size) override {
        log.add("chunk " + bytes(data, size));
    }
    void onResponseReceived(vantor::http::IHttpResponse* response) override {
        log.add("response " + describe(response));
    }
    void onNoDataResponseReceived(vantor::http::IHttpResponse* response, const void* body,
                                  size_t size) override {
        log.add("no data " + describe(response) + " [" + bytes(body, size) + "]");
    }
    void onFailure(vantor::types::IResult* result) override {
        log.add("failure " + std::to_string(result->code()) + " " + result->reason());
    }

    CallbackLog log;
};

}  // namespace endpoint::http::testing
