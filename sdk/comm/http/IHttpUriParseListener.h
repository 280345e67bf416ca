// Hears the outcome of an asynchronous parse of an absolute address: the pieces that key and fill
// a request, or the failure (2017). Held by shared pointer by its parser; called once, on the
// session's "Notify" worker. The layer ignores what it answers.
#pragma once

#include <memory>

#include "qdrt/core/QDObjectId.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

namespace comm::io::ffo {
class CFFOAddressSet;
}  // namespace comm::io::ffo

namespace comm::http {

class CHttpUriParseListenerRpcBase : public QDObjectId<void> {};

class IHttpUriParseListener : public CHttpUriParseListenerRpcBase {
public:
    // The scheme ("http" or "https"), the host with ":" and the port when it is not the scheme's
    // default (a request's host), the one-server address set that picks the server agent, and the
    // resource (a request's uri).
    virtual QDResult onUriParsed(const QDString& scheme, const QDString& hostPort,
                                 const io::ffo::CFFOAddressSet& servers, const QDString& resource) = 0;
    // The address could not be used: 2017 with the reason as the whole text.
    virtual QDResult onUriParseFailure(const QDResult& failure) = 0;
};

using IHttpUriParseListenerPtr = std::shared_ptr<IHttpUriParseListener>;

}  // namespace comm::http
