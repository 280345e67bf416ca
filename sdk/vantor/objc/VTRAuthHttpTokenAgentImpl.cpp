/*
 * Implements the binding's token agent by forwarding each call to the held public agent inside
 * bindingCall, which gets the call name and the host's error slot. Public result codes become a
 * header text or a boolean through succeeded, which is also given that slot. A missing URI is
 * refused before the agent is asked. For a response check, a refusal the agent hands out can
 * replace its generic answer.
 */
#include "vantor/objc/VTRAuthHttpTokenAgentImpl.h"

#include <utility>

#include "vantor/objc/BindingCall.h"
#include "vantor/objc/BindingValues.h"

namespace vantor::objc {

using vantor::types::RefPtr;

VTRAuthHttpTokenAgentImpl::VTRAuthHttpTokenAgentImpl(RefPtr<vantor::auth::IHttpTokenAgent> httpTokenAgent)
    : _httpTokenAgent(std::move(httpTokenAgent)) {}

std::optional<std::string> VTRAuthHttpTokenAgentImpl::generateAuthorizationHeader(
    int64_t method, const std::optional<std::string>& absoluteUri, std::shared_ptr<Error>* error) {
    return bindingCall<std::optional<std::string>>(
        "VTRAuthHttpTokenAgent::generateAuthorizationHeader", error, [&] {
            std::optional<std::string> header;
            RefPtr<vantor::types::IString> value;
            // A missing URI stores kRCodeInvalidParameter and returns an empty header, so the
            // agent is never called with a null text.
            if (!absoluteUri.has_value()) {
                storeError(error, kRCodeInvalidParameter);
            } else if (succeeded(_httpTokenAgent->generateAuthorizationHeader(
                                     methodOf(method), absoluteUri->c_str(), value.ref()),
                                 error)) {
                // Reached only when the agent reports success; on failure header stays empty.
                header = textOf(value->c_str());
            }
            return header;
        });
}

bool VTRAuthHttpTokenAgentImpl::inspectResponse(const std::shared_ptr<VTRHttpResponse>& response,
                                                std::shared_ptr<Error>* error) {
    return bindingCall<bool>("VTRAuthHttpTokenAgent::inspectResponse", error, [&] {
        RefPtr<vantor::types::IResult> refusal;
        const RCode answer =
            _httpTokenAgent->inspectResponse(response != nullptr ? response->get() : nullptr, refusal.ref());
        // The agent answers the authorisation error when it hands a refusal of the server out.
        if (answer == kRCodeAuthError && refusal.get() != nullptr) {
            // The refusal's own code replaces the generic one, so the host sees the server's
            // reason; for example, an answer of kRCodeAuthError with a refusal carrying
            // kRCodeHttpForbidden reports kRCodeHttpForbidden.
            return succeeded(refusal->code(), error);
        }
        return succeeded(answer, error);
    });
}

}  // namespace vantor::objc
