// Test helpers: the OAuth layer's side of a sign-in as the SDK's adapters see it, a code-grant consumer
// and a credentials consumer that record what reaches them and answer as a test sets them up. One test
// thread. Header-only: for test programs, never for the library.
#pragma once

#include <string>
#include <vector>

#include "comm/oauth/flow/IHttpCodeGrantConsumer.h"
#include "comm/oauth/flow/IHttpCredentialsConsumer.h"
#include "qdrt/core/QDResultCode.h"

namespace endpoint::auth::testing {

class RecordingCodeGrantConsumer : public comm::http::auth::IHttpCodeGrantConsumer {
public:
    QDResult inspectNavigation(const QDString& address, bool& continueNavigation) override {
        addresses.emplace_back(address.c_str());
        addressesSecure = addressesSecure && address.isSecure();
        continueNavigation = letContinue;
        return answer;
    }
    QDResult grantAcquisitionFailure(const QDResult& failure) override {
        failures.push_back(failure);
        return QDError::eNoError;
    }

    // How inspectNavigation answers.
    QDResult answer = QDError::eNoError;
    bool letContinue = true;

    std::vector<std::string> addresses;
    bool addressesSecure = true;  // every address came in a secure text
    std::vector<QDResult> failures;
};

class RecordingCredentialsConsumer : public comm::http::auth::IHttpCredentialsConsumer {
public:
    QDResult acceptCredentials(const QDString& userName, const QDString& password) override {
        accepted.push_back(std::string(userName.c_str()) + " " + password.c_str());
        passwordSecure = password.isSecure();
        return QDError::eNoError;
    }
    QDResult credentialsNotAvailable(const QDResult& failure) override {
        failures.push_back(failure);
        return QDError::eNoError;
    }

    std::vector<std::string> accepted;  // "<user> <password>"
    bool passwordSecure = false;        // of the last accepted password
    std::vector<QDResult> failures;
};

}  // namespace endpoint::auth::testing
