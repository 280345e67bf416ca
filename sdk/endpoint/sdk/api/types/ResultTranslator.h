// The public failure report (IResult) over a Result value: the form in which a failure reaches a
// host's callback. Immutable once made; made with count 0 (see RefCounted).
#pragma once

#include <vantor/types/ITypes.h>

#include <string>

#include "endpoint/sdk/api/types/RefCounted.h"
#include "endpoint/sdk/api/types/Result.h"
#include "qdrt/core/QDResult.h"

namespace endpoint::sdk::api::types {

class ResultTranslator : public RefCounted<vantor::types::IResult> {
public:
    // Code 0, no reason.
    ResultTranslator() : result_() {}
    explicit ResultTranslator(vantor::RCode code) : result_(code) {}
    // A null text gives no reason.
    ResultTranslator(vantor::RCode code, const char* text) : result_(code, text) {}
    ResultTranslator(vantor::RCode code, const std::string& text) : result_(code, text) {}
    // The mapped code and the failure's path of an internal result.
    explicit ResultTranslator(const QDResult& result) : result_(Result::fromQDResult(result)) {}
    explicit ResultTranslator(const Result& result) : result_(result) {}

    vantor::RCode code() const override { return result_.code(); }
    const char* reason() const override { return result_.text().c_str(); }

private:
    const Result result_;
};

}  // namespace endpoint::sdk::api::types
