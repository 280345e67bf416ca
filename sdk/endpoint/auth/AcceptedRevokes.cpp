#include "endpoint/auth/AcceptedRevokes.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace endpoint::auth {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<OAuthRevokeHandlerAdapter>> revokes;  // guarded by mutex
};

Registry& registry() {
    // Never destroyed: a host's exit handler may still stop the library.
    static Registry* const revokes = new Registry;
    return *revokes;
}

}  // namespace

void AcceptedRevokes::add(const std::shared_ptr<OAuthRevokeHandlerAdapter>& revoke) {
    Registry& known = registry();
    std::lock_guard<std::mutex> guard(known.mutex);
    // Revokes that ended and went are dropped here, so that the list grows only with live ones.
    known.revokes.erase(std::remove_if(known.revokes.begin(), known.revokes.end(),
                                       [](const auto& weak) { return weak.expired(); }),
                        known.revokes.end());
    known.revokes.push_back(revoke);
}

void AcceptedRevokes::stopAll() {
    std::vector<std::weak_ptr<OAuthRevokeHandlerAdapter>> revokes;
    {
        Registry& known = registry();
        std::lock_guard<std::mutex> guard(known.mutex);
        revokes.swap(known.revokes);
    }
    for (const auto& weak : revokes) {
        if (const std::shared_ptr<OAuthRevokeHandlerAdapter> revoke = weak.lock()) {
            revoke->stop();
        }
    }
}

}  // namespace endpoint::auth
