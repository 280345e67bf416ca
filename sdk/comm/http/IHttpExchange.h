// The caller's handle of an exchange request in flight. Dropping the last handle ends the request
// silently. Held by shared pointer by the caller alone; any thread.
#pragma once

#include <memory>

#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"

namespace comm::http {

class CHttpExchangeRpcBase : public QDObjectId<void> {};

class IHttpExchange : public CHttpExchangeRpcBase {
public:
    // Marks the request cancelled and withdraws it from its server agent; nothing is reported
    // afterwards unless its outcome was already handed over.
    virtual QDResult cancel() = 0;
};

using IHttpExchangePtr = std::shared_ptr<IHttpExchange>;

}  // namespace comm::http
