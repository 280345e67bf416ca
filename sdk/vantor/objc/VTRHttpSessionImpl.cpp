/*
 * Sends binding requests through the public session. The simple and the stream send share
 * sendRequest and differ only in the handler wrapper type, the active-request type, and the lambda
 * that picks the public send call. The redirect and handler wrappers made for a send, and the
 * binding request's body streams, are handed to the active request made over the public one, which
 * keeps them for as long as it lives.
 */
#include "vantor/objc/VTRHttpSessionImpl.h"

#include <utility>

#include "vantor/objc/BindingCall.h"
#include "vantor/objc/ObjectMaking.h"
#include "vantor/objc/VTRHttpActiveRequestImpl.h"
#include "vantor/objc/VTRHttpRequestImpl.h"

namespace vantor::objc {

namespace {

using vantor::types::RefPtr;

// The steps of both sends: check, wrap the delegates, send through send(request, redirect, handler,
// active), and hand the active request out over the wrappers.
template <class ActiveImpl, class HandlerWrapper, class HandlerDelegate, class Send>
std::shared_ptr<ActiveImpl> sendRequest(const std::shared_ptr<VTRHttpRequest>& request,
                                        const std::shared_ptr<VTRHttpRedirectCallback>& redirectCallback,
                                        const std::shared_ptr<HandlerDelegate>& handler,
                                        std::shared_ptr<Error>* error, Send&& send) {
    // The request and the handler are required, and the redirect callback is optional. This check
    // stores its code directly with storeError rather than going through succeeded.
    if (request == nullptr || handler == nullptr) {
        storeError(error, kRCodeInvalidParameter);
        return nullptr;
    }
    std::shared_ptr<vantor::http::HttpRedirectCallback> redirect;
    // With no callback given, redirect stays null, and the public send receives a null redirect
    // pointer.
    if (redirectCallback != nullptr &&
        !succeeded(makeOver(redirect, redirectCallback, vantor::http::HttpRedirectCallback::kMissing),
                   error)) {
        return nullptr;
    }
    std::shared_ptr<HandlerWrapper> wrapper;
    if (!succeeded(makeOver(wrapper, handler, HandlerWrapper::kMissing), error)) {
        return nullptr;
    }
    RefPtr<vantor::http::IHttpActiveRequest> active;
    // active is filled by reference. On a failed send, the wrappers made above are released when
    // this returns, and null is answered.
    if (!succeeded(send(request->get(), redirect.get(), wrapper.get(), active.ref()), error)) {
        return nullptr;
    }
    // A body stream of a binding request lives as long as a send that reads it, too.
    const auto* const bindingRequest = dynamic_cast<const VTRHttpRequestImpl*>(request.get());
    std::shared_ptr<ActiveImpl> made;
    // A failed makeOver leaves made null, with its code in error.
    static_cast<void>(succeeded(
        makeOver(made, std::move(active), ActiveImpl::kMissing, redirect, wrapper,
                 bindingRequest != nullptr ? bindingRequest->streams()
                                           : std::vector<std::shared_ptr<vantor::http::HttpContentStream>>()),
        error));
    return made;
}

}  // namespace

VTRHttpSessionImpl::VTRHttpSessionImpl(RefPtr<vantor::http::IHttpSession> httpSession)
    : _httpSession(std::move(httpSession)) {}

std::shared_ptr<VTRHttpSimpleActiveRequest> VTRHttpSessionImpl::sendSimpleRequest(
    const std::shared_ptr<VTRHttpRequest>& request, uint32_t timeoutMs,
    const std::shared_ptr<VTRHttpRedirectCallback>& redirectCallback,
    const std::shared_ptr<VTRHttpSimpleResponseHandler>& handler, std::shared_ptr<Error>* error) {
    return bindingCall<std::shared_ptr<VTRHttpSimpleActiveRequest>>(
        "VTRHttpSession::sendSimpleRequest", error, [&] {
            // Only the active type and the handler wrapper are named; the delegate type and the
            // send lambda are deduced from the arguments.
            return sendRequest<VTRHttpSimpleActiveRequestImpl, vantor::http::HttpSimpleResponseHandler>(
                request, redirectCallback, handler, error,
                [&](auto* publicRequest, auto* redirect, auto* wrapper, auto& active) {
                    // timeoutMs is taken by reference from the enclosing call and passed to the
                    // public session unchanged.
                    return _httpSession->sendSimpleRequest(publicRequest, timeoutMs, redirect, wrapper,
                                                           active);
                });
        });
}

std::shared_ptr<VTRHttpStreamActiveRequest> VTRHttpSessionImpl::sendStreamRequest(
    const std::shared_ptr<VTRHttpRequest>& request, uint32_t timeoutMs,
    const std::shared_ptr<VTRHttpRedirectCallback>& redirectCallback,
    const std::shared_ptr<VTRHttpStreamResponseHandler>& handler, std::shared_ptr<Error>* error) {
    return bindingCall<std::shared_ptr<VTRHttpStreamActiveRequest>>(
        "VTRHttpSession::sendStreamRequest", error, [&] {
            return sendRequest<VTRHttpStreamActiveRequestImpl, vantor::http::HttpStreamResponseHandler>(
                request, redirectCallback, handler, error,
                [&](auto* publicRequest, auto* redirect, auto* wrapper, auto& active) {
                    // Same as the simple send, except that the public stream send is called.
                    return _httpSession->sendStreamRequest(publicRequest, timeoutMs, redirect, wrapper,
                                                           active);
                });
        });
}

std::shared_ptr<VTRHttpSession> VTRHttpSessionImpl::wrap(RefPtr<vantor::http::IHttpSession> session,
                                                         std::shared_ptr<Error>* error) {
    std::shared_ptr<VTRHttpSessionImpl> made;
    // On failure made stays null and error holds the code.
    static_cast<void>(succeeded(makeOver(made, std::move(session), kMissing), error));
    return made;
}

}  // namespace vantor::objc
