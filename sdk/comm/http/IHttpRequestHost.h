// What a running request knows of its connection: how to send, read the response body, hand over
// its notifications and end. Held by raw pointer by the current request; the host outlives it.
// Scheduler thread only.
#pragma once

#include <cstdint>

#include "comm/http/IHttpBodyUploadInternal.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/threads/QDTask.h"

namespace comm::http {

class HttpRequest;

class IHttpRequestHost {
public:
    virtual ~IHttpRequestHost() = default;

    // Builds the wire request and runs it through an HTTPS coordinator on the connection; the host
    // takes the body's source reader (the body may be empty).
    virtual void sendRequest(const HttpRequest& request, const IHttpBodyUploadInternalPtr& body,
                             uint32_t timeoutMs) = 0;
    // Hands the task (may be empty) to the notification pool, tears the exchange down and tells the
    // host manager that the request was aborted. The manager may let go of the host then: the caller
    // touches it no more.
    virtual void dropRequest(const QDTaskPtr& task) = 0;
    // Pulls the next part of the response body from the connection, as the engine's body reader
    // does (its arguments and result, unchanged).
    virtual QDResult readBody(uint8_t* buffer, uint64_t size, uint64_t* got) = 0;
    // Hands the task to the scheduler's notification pool.
    virtual void runNotifyTask(const QDTaskPtr& task) = 0;
    // Hands the task (may be empty) to the notification pool and ends the exchange; the host tells
    // its manager that it is done, or closed when the connection cannot be reused; the caller touches
    // the host no more, as after dropRequest.
    virtual void finishRequest(const QDTaskPtr& task) = 0;
};

}  // namespace comm::http
