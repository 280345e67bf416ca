// Where a sign-in that needs the user goes: the popover shows the sign-in pages at the authorisation
// address. Called on the main thread.
#pragma once

#include <memory>
#include <string>

namespace app::rest {

class OAuthFlowController {
public:
    virtual ~OAuthFlowController() = default;
    // Shows the sign-in pages at address and returns once they are loading.
    virtual void startOAuthFlow(const std::string& address) = 0;
};

using OAuthFlowControllerPtr = std::shared_ptr<OAuthFlowController>;

}  // namespace app::rest
