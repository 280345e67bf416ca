// What the sign-in view asks of the authorised agent: whether a redirect of the sign-in pages lets the
// user go on browsing, and that the user gave the sign-in up. The program's form goes to the REST
// client's agent adapter; tests give a recording one. Main thread only.
#pragma once

#include <memory>
#include <string>

namespace app::agent {
class AuthorizedHttpAgentAdapter;
}

namespace app::web {

class SignInAgent {
public:
    virtual ~SignInAgent() = default;
    // True while address is a page of the sign-in; false at the redirect address, where the library
    // takes the code over.
    virtual bool inspectNavigation(const std::string& address) = 0;
    // The waiting request fails with the user-cancelled code.
    virtual void grantAcquisitionFailure() = 0;

    // The agent behind adapter, which it shares.
    static std::unique_ptr<SignInAgent> over(std::shared_ptr<agent::AuthorizedHttpAgentAdapter> adapter);
};

}  // namespace app::web
