/*
 * Supplies the program's SignInAgent: over() wraps a shared agent adapter in a private subclass
 * whose two calls go straight to the adapter, so the sign-in view depends only on the SignInAgent
 * interface.
 */
#include "app/web/SignInAgent.h"

#include <utility>

#include "app/agent/AuthorizedHttpAgentAdapter.h"

namespace app::web {

namespace {

class AdapterSignInAgent : public SignInAgent {
public:
    explicit AdapterSignInAgent(std::shared_ptr<agent::AuthorizedHttpAgentAdapter> adapter)
        : adapter_(std::move(adapter)) {}

    bool inspectNavigation(const std::string& address) override {
        return adapter_->inspectNavigation(address);
    }
    void grantAcquisitionFailure() override { adapter_->grantAcquisitionFailure(); }

private:
    // Shared ownership keeps the adapter alive for as long as this wrapper lives.
    const std::shared_ptr<agent::AuthorizedHttpAgentAdapter> adapter_;  // never null
};

}  // namespace

std::unique_ptr<SignInAgent> SignInAgent::over(std::shared_ptr<agent::AuthorizedHttpAgentAdapter> adapter) {
    return std::make_unique<AdapterSignInAgent>(std::move(adapter));
}

}  // namespace app::web
