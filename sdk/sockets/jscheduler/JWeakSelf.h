// The weak reference an object on a scheduler hands out to itself, as one of its interfaces: to the
// tasks that call it back, the stages it hosts, the parallel tasks it directs. The object must be
// owned by a shared pointer already (not inside its constructor): otherwise nothing could ever call
// it back, so that is a failed requirement rather than a call-back that silently never comes.
#pragma once

#include <memory>

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jscheduler {

// owner derives from std::enable_shared_from_this; as points into owner.
template <class As, class Owner>
std::weak_ptr<As> weakSelfAs(Owner& owner, As* as) {
    const auto strong = owner.weak_from_this().lock();
    QD_REQUIRE(strong != nullptr);
    return std::shared_ptr<As>(strong, as);
}

// weakSelfAs made once and kept, for an object that hands itself out on every run: its control
// block never changes while it lives, so the pointer made first stays right. Empty until first
// asked for, and made again (with weakSelfAs's requirement) whenever it has expired.
template <class As>
class JWeakSelfAs {
public:
    template <class Owner>
    const std::weak_ptr<As>& get(Owner& owner, As* as) {
        if (self_.expired()) {
            self_ = weakSelfAs<As>(owner, as);
        }
        return self_;
    }

private:
    std::weak_ptr<As> self_;
};

}  // namespace sockets::jscheduler
