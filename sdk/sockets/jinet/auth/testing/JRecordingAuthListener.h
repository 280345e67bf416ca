// Test helper: an authentication session's listener that writes down every outcome it hears, one
// line each: "header <value>", "failed <code> <first line>", "aborted", "timeout". For test
// programs only; one thread.
#pragma once

#include <string>
#include <vector>

#include "sockets/jinet/auth/IAuthListener.h"

namespace sockets::jinet::testing {

class JRecordingAuthListener : public IAuthListener {
public:
    void onAuthFailed(const QDResult& result) override {
        const std::string text = result.getText();
        outcomes.push_back("failed " + std::to_string(result.getCode()) + " " +
                           text.substr(0, text.find(" at ")));
        lastFailure = result;
    }
    void onAuthAborted() override { outcomes.push_back("aborted"); }
    void onAuthHeader(const QDString& value) override {
        outcomes.push_back(std::string("header ") + value.c_str());
        lastHeader = value;
    }
    void onCredentialsTimeout() override { outcomes.push_back("timeout"); }

    std::vector<std::string> outcomes;
    QDString lastHeader;  // with its secure flag
    QDResult lastFailure;
};

}  // namespace sockets::jinet::testing
