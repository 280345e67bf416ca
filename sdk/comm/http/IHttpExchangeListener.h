// Hears the one outcome of an exchange request. Held by shared pointer by the request and by each
// notification task that carries an outcome to it; called on the session's "Notify" worker, never
// on the thread that made the request. The layer ignores what it answers.
#pragma once

#include <memory>

#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http {

class HttpResponse;

class CHttpExchangeListenerRpcBase : public QDObjectId<void> {};

class IHttpExchangeListener : public CHttpExchangeListenerRpcBase {
public:
    // The response, whatever its status, with the whole body.
    virtual QDResult onExchangeSuccess(const HttpResponse& response, const QDMemBlock& body) = 0;
    // The exchange failed.
    virtual QDResult handleFailure(const QDResult& failure) = 0;
};

using IHttpExchangeListenerPtr = std::shared_ptr<IHttpExchangeListener>;

}  // namespace comm::http
