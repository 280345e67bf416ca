// A session (vantor::http::IHttpSession) for hosts of the object binding: sends requests and delivers
// their outcomes to the host's delegates. Made by VTRHttp::httpSession or VTRAuthHttp over an
// authoriser; holds one reference to the public session. A failing call stores an error object in error
// when one is given (left untouched on success) and answers null. Any thread.
#pragma once

#include <stdint.h>

#include <vantor/http/IHttpSession.h>
#include <vantor/objc/Error.h>
#include <vantor/objc/VTRHttpRedirectCallback.h>
#include <vantor/objc/VTRHttpRequest.h>
#include <vantor/objc/VTRHttpSimpleActiveRequest.h>
#include <vantor/objc/VTRHttpSimpleResponseHandler.h>
#include <vantor/objc/VTRHttpStreamActiveRequest.h>
#include <vantor/objc/VTRHttpStreamResponseHandler.h>

#include <memory>

namespace vantor {
namespace objc {

class VTRHttpSession {
public:
    virtual ~VTRHttpSession() = default;
    // The public session, without a reference of its own: valid while this object lives.
    virtual vantor::http::IHttpSession* get() const = 0;
    // Sends request within timeoutMs, asking redirectCallback (may be null) before a redirect is
    // followed, with vantor::http::IHttpSession's rules for "http://" addresses and redirects; handler
    // then hears exactly one outcome unless the request is aborted. The object answered retains both
    // delegates: keep it until that outcome. 2005 without request or handler.
    virtual std::shared_ptr<VTRHttpSimpleActiveRequest> sendSimpleRequest(
        const std::shared_ptr<VTRHttpRequest>& request, uint32_t timeoutMs,
        const std::shared_ptr<VTRHttpRedirectCallback>& redirectCallback,
        const std::shared_ptr<VTRHttpSimpleResponseHandler>& handler, std::shared_ptr<Error>* error) = 0;
    // As sendSimpleRequest, with the body streamed to handler.
    virtual std::shared_ptr<VTRHttpStreamActiveRequest> sendStreamRequest(
        const std::shared_ptr<VTRHttpRequest>& request, uint32_t timeoutMs,
        const std::shared_ptr<VTRHttpRedirectCallback>& redirectCallback,
        const std::shared_ptr<VTRHttpStreamResponseHandler>& handler, std::shared_ptr<Error>* error) = 0;
};

}  // namespace objc
}  // namespace vantor
