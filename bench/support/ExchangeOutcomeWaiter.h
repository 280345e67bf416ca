// Hands the outcome of one session exchange at a time from the Notify worker to a benchmark's
// thread, and says whether it was a 200 with the expected body. Header-only: it needs the session
// layer's headers, which only the HTTP benchmarks link.
#pragma once

#include <cstdint>
#include <string>

#include "bench/support/OutcomeWaiter.h"
#include "comm/http/HttpResponse.h"
#include "comm/http/IHttpExchangeListener.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace qdbench {

class ExchangeOutcomeWaiter : public comm::http::IHttpExchangeListener {
public:
    QDResult onExchangeSuccess(const comm::http::HttpResponse& response, const QDMemBlock& body) override {
        outcome_.settle(response.statusCode, body.getSize(), "");
        return QDError::eNoError;
    }
    QDResult handleFailure(const QDResult& failure) override {
        outcome_.settle(0, 0, failure.getText());
        return QDError::eNoError;
    }

    // As OutcomeWaiter::wait.
    std::string wait(uint64_t expected) { return outcome_.wait(expected); }

private:
    OutcomeWaiter outcome_;
};

}  // namespace qdbench
