// Hears the navigations of the host's browser while a code grant is under way and finds the
// authorization code at the redirect address. Held by shared pointer by the host's side; called on
// the host's thread.
#pragma once

#include <memory>

#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::http::auth {

class CHttpCodeGrantConsumerRpcBase : public QDObjectId<void> {};

class IHttpCodeGrantConsumer : public CHttpCodeGrantConsumerRpcBase {
public:
    // One address the browser navigates to; continueNavigation tells the browser whether to load it.
    virtual QDResult inspectNavigation(const QDString& address, bool& continueNavigation) = 0;
    // The browser could not obtain a grant.
    virtual QDResult grantAcquisitionFailure(const QDResult& failure) = 0;
};

using IHttpCodeGrantConsumerPtr = std::shared_ptr<IHttpCodeGrantConsumer>;

}  // namespace comm::http::auth
