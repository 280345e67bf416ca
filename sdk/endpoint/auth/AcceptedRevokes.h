// The revokes that public authorisers accepted, held weakly through their handlers' adapters: the
// library's stop fails those that have not ended. A revoke may wait for a sign-in that never ends (a
// host that never answers its credentials source or code-grant consumer), and one whose public
// authoriser the host let go of parks the internal authoriser with the adapter that the internal
// authoriser holds; without the stop's failure the host would never hear the outcome the public header
// promises, and that cycle would outlive the library. Process-wide; any thread.
#pragma once

#include <memory>

#include "endpoint/auth/OAuthRevokeHandlerAdapter.h"

namespace endpoint::auth {

class AcceptedRevokes {
public:
    AcceptedRevokes() = delete;

    // Remembers revoke (weakly) until stopAll.
    static void add(const std::shared_ptr<OAuthRevokeHandlerAdapter>& revoke);
    // Stops every remembered revoke that is still alive (see OAuthRevokeHandlerAdapter::stop) and
    // forgets them all; the hosts hear before it returns.
    static void stopAll();
};

}  // namespace endpoint::auth
