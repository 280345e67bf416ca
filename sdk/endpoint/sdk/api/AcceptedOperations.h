// The operations that the library accepted from hosts, held weakly: the library's stop tells those
// that have not ended by then (see AcceptedOperation::stop). A request may wait for a sign-in that
// never ends (a host that never answers its credentials source or code-grant consumer), and one whose
// host let go of everything keeps itself, through what it parked, with nothing left to end it: without
// the stop the host would never hear the outcome the public headers promise, and that cycle would
// outlive the library. Process-wide; any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "endpoint/sdk/api/AcceptedOperation.h"

namespace endpoint::sdk::api {

class AcceptedOperations {
public:
    AcceptedOperations() = delete;

    // Remembers operation (weakly) until stopAll, before it starts, while the library's run run (see
    // RunNumber) goes on: true. False once that run has ended; the stop then tells the operation
    // nothing, and its caller refuses it. A stop that comes after a true answer tells the operation,
    // also while it starts.
    static bool accept(const std::shared_ptr<AcceptedOperation>& operation, uint64_t run);
    // Stops every remembered operation that is still alive and forgets them all; after the run has
    // ended (RunNumber::advance), so that nothing is accepted once they are taken. The hosts hear the
    // stop as they hear their requests end, on a notification thread ("Notify") and never on the
    // calling one, one at a time in the order accepted; it returns once every one of them has heard,
    // however long their handlers take (StopNotifier).
    static void stopAll();
};

}  // namespace endpoint::sdk::api
