/*
 * Factory functions that create a public HTTP session, request or header list and wrap each in its
 * binding object. Each clears the host's error slot first and then runs inside bindingCall. A
 * failed create leaves its code with succeeded and returns null. wrap can also fail and reports
 * through the same slot.
 */
#include <vantor/http/Http.h>
#include <vantor/objc/VTRHttp.h>

#include <utility>

#include "vantor/objc/BindingCall.h"
#include "vantor/objc/VTRHttpHeadersImpl.h"
#include "vantor/objc/VTRHttpRequestImpl.h"
#include "vantor/objc/VTRHttpSessionImpl.h"

namespace vantor::objc {

using vantor::types::RefPtr;

std::shared_ptr<VTRHttpSession> VTRHttp::httpSession(std::shared_ptr<Error>* error) {
    clearError(error);
    return bindingCall<std::shared_ptr<VTRHttpSession>>("VTRHttp::httpSession", error, [&] {
        RefPtr<vantor::http::IHttpSession> session;
        // wrap is called only after a successful create and takes over the reference; otherwise
        // the result is null.
        return succeeded(vantor::http::createHttpSession(session.ref()), error)
                   ? VTRHttpSessionImpl::wrap(std::move(session), error)
                   : nullptr;
    });
}

std::shared_ptr<VTRHttpRequest> VTRHttp::httpRequest(std::shared_ptr<Error>* error) {
    clearError(error);
    return bindingCall<std::shared_ptr<VTRHttpRequest>>("VTRHttp::httpRequest", error, [&] {
        RefPtr<vantor::http::IHttpRequest> request;
        // Same order as for the session: create, check through succeeded, and only then wrap.
        return succeeded(vantor::http::createRequest(request.ref()), error)
                   ? VTRHttpRequestImpl::wrap(std::move(request), error)
                   : nullptr;
    });
}

std::shared_ptr<VTRHttpHeaders> VTRHttp::httpHeaders(std::shared_ptr<Error>* error) {
    clearError(error);
    return bindingCall<std::shared_ptr<VTRHttpHeaders>>("VTRHttp::httpHeaders", error, [&] {
        RefPtr<vantor::http::IHttpHeaders> headers;
        return succeeded(vantor::http::createHeaderList(headers.ref()), error)
                   ? VTRHttpHeadersImpl::wrap(std::move(headers), error)
                   : nullptr;
    });
}

}  // namespace vantor::objc
