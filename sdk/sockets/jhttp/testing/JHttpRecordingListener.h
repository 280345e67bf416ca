// Test helper: an IHttpListener that records how an exchange ended and how often it was told, and
// a pass loop that runs a scheduler on the test thread until the listener was told. For test
// programs only.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/IHttpListener.h"
#include "sockets/jhttp/JHttpResponse.h"
#include "sockets/jscheduler/IScheduler.h"

namespace sockets::jhttp {

class JHttpRecordingListener : public IHttpListener {
public:
    enum Outcome { eNone, eCompleted, eFailed, eCancelled };

    void handleHttpCompleted(const JHttpResponse& response) override {
        record(eCompleted);
        response_ = response;
    }
    void handleHttpFailed(const QDResult& result, const JHttpResponse& response) override {
        record(eFailed);
        code_ = result.getCode();
        text_ = result.getText();
        response_ = response;
    }
    void handleHttpCancelled() override { record(eCancelled); }

    Outcome outcome() const { return outcome_; }
    int calls() const { return calls_; }
    QDResultCode code() const { return code_; }
    const std::string& text() const { return text_; }
    // The line the last step of the failure added to its text.
    std::string lastLine() const {
        const size_t split = text_.rfind("\n\t");
        return split == std::string::npos ? text_ : text_.substr(split + 2);
    }
    const JHttpResponse& response() const { return response_; }

private:
    void record(Outcome outcome) {
        ++calls_;
        outcome_ = outcome;
    }

    Outcome outcome_ = eNone;  // the last outcome told
    int calls_ = 0;
    QDResultCode code_ = 0;  // of the last failure
    std::string text_;       // of the last failure
    JHttpResponse response_;
};

// Runs passes until the listener was told, with betweenPasses (when given) after each. The bound on
// passes only keeps a broken exchange from hanging the test program; it is never reached when the
// exchange works.
inline void runUntilTold(jscheduler::IScheduler& scheduler, const JHttpRecordingListener& listener,
                         const std::function<void()>& betweenPasses = {}) {
    constexpr int kPatiencePasses = 2000;
    for (int pass = 0; pass < kPatiencePasses && listener.calls() == 0; ++pass) {
        scheduler.runOnce(10);
        if (betweenPasses) {
            betweenPasses();
        }
    }
    ASSERT_NE(0, listener.calls()) << "the exchange never ended";
}

}  // namespace sockets::jhttp
