// How the response adapters hand a failure to a host handler: as a public failure report, made for the
// call and released after it. Any handler type with onFailure(vantor::types::IResult*).
#pragma once

#include <vantor/types/ITypes.h>

#include "endpoint/sdk/api/HostCalls.h"
#include "endpoint/sdk/api/types/FailureReport.h"

namespace endpoint::http {

// The reason given when a public response cannot be made.
inline constexpr char kFailedToCreateResponse[] = "Failed to create response";

// onFailure with the report made of args (a QDResult, or a public code and a reason), through door,
// the door of the run the request belongs to, unless the library's stop has shut it (HostCalls); a
// report that cannot be made is lost with the memory.
template <class Handler, class... Args>
void deliverFailure(const sdk::api::HostCalls::Door& door, Handler& handler, const Args&... args) {
    static_cast<void>(sdk::api::types::tellFailureReport(
        [&door, &handler](vantor::types::IResult* report) {
            sdk::api::HostCalls::runThrough(door, [&] { handler.onFailure(report); });
        },
        args...));
}

}  // namespace endpoint::http
