// The operations that the library accepted from hosts, held weakly: the library's stop tells those
// that have not ended by then (see AcceptedOperation::stop). A request may wait for a sign-in that
// never ends (a host that never answers its credentials source or code-grant consumer), and one whose
// host let go of everything keeps itself, through what it parked, with nothing left to end it: without
// the stop the host would never hear the outcome the public headers promise, and that cycle would
// outlive the library. Process-wide; any thread.
#pragma once

#include <memory>

#include "endpoint/sdk/api/AcceptedOperation.h"

namespace endpoint::sdk::api {

class AcceptedOperations {
public:
    AcceptedOperations() = delete;

    // Remembers operation (weakly) until stopAll; once the library accepted it.
    static void add(const std::shared_ptr<AcceptedOperation>& operation);
    // Stops every remembered operation that is still alive and forgets them all. The hosts hear the
    // stop as they hear their requests end, on a notification thread ("Notify") and never on the
    // calling one, one at a time in the order accepted; it returns once every one of them has heard, or
    // after StopNotifier's patience with a host handler that does not return.
    static void stopAll();
};

}  // namespace endpoint::sdk::api
