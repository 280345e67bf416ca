// Test helpers: a host's own code-grant and credentials sources. Each records what it was asked and
// keeps the consumer it got, retained or not as the test chooses; the code-grant source can also answer
// the first navigation at once. One test thread. Header-only: for test programs, never for the library.
#pragma once

#include <vantor/auth/custom/AuthCustom.h>
#include <vantor/types/RefPtr.h>

#include <string>
#include <vector>

namespace endpoint::auth::testing {

class HostCodeGrantSource : public vantor::auth::custom::ICustomOAuthCodeGrantSource {
public:
    void requestAuthorizationCode(const char* authorizationUri,
                                  vantor::auth::IOAuthCodeGrantConsumer* consumer) override {
        addresses.emplace_back(authorizationUri);
        if (retainConsumer) {
            kept.reset(consumer);
        }
        if (reportAddress) {
            answers.push_back(consumer->inspectNavigation(authorizationUri));
        }
    }

    bool retainConsumer = false;  // keep the consumer with a reference of our own
    bool reportAddress = false;   // report the authorisation address as the first navigation
    std::vector<std::string> addresses;
    std::vector<vantor::RCode> answers;
    vantor::types::RefPtr<vantor::auth::IOAuthCodeGrantConsumer> kept;
};

class HostCredentialsSource : public vantor::auth::custom::ICustomCredentialsSource {
public:
    void requestCredentials(const char* scope, vantor::auth::ICredentialsConsumer* consumer) override {
        scopes.emplace_back(scope);
        if (retainConsumer) {
            kept.reset(consumer);
        }
    }

    bool retainConsumer = false;
    std::vector<std::string> scopes;
    vantor::types::RefPtr<vantor::auth::ICredentialsConsumer> kept;
};

}  // namespace endpoint::auth::testing
