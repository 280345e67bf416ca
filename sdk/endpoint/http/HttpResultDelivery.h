// How the response adapters hand a failure to a host handler: as a public failure report, made for the
// call and released after it. Any handler type with onFailure(vantor::types::IResult*).
#pragma once

#include <vantor/types/ITypes.h>
#include <vantor/types/RefPtr.h>

#include "endpoint/sdk/api/types/RefCounted.h"
#include "endpoint/sdk/api/types/ResultTranslator.h"
#include "qdrt/core/QDResult.h"

namespace endpoint::http {

// The reason given when a public response cannot be made.
inline constexpr char kFailedToCreateResponse[] = "Failed to create response";

// onFailure with the report made of args (a QDResult, or a public code and a reason); a report that
// cannot be made is lost with the memory.
template <class Handler, class... Args>
void deliverFailure(Handler& handler, const Args&... args) {
    vantor::types::RefPtr<vantor::types::IResult> report;
    report.ref() = sdk::api::types::makeRetained<sdk::api::types::ResultTranslator>(args...);
    if (report.get() != nullptr) {
        handler.onFailure(report.get());
    }
}

}  // namespace endpoint::http
