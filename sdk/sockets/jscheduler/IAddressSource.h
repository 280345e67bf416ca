// Where a connect manager gets its target address from: a literal address, or a host name that is
// looked up. Implemented by the connection core; held by shared pointer by the connect manager that
// uses it. Called on the scheduler thread it is given.
#pragma once

#include <memory>

#include "sockets/jscheduler/IAddressTarget.h"

namespace sockets::jscheduler {

class IScheduler;

class IAddressSource {
public:
    virtual ~IAddressSource() = default;

    // Starts obtaining the address; exactly one operation of the target follows, on the scheduler's
    // thread, possibly inside this call (a literal address). The target is held weakly: one that
    // has gone is not told. A new resolve replaces the target of an earlier one.
    virtual void resolve(IScheduler* scheduler, const std::weak_ptr<IAddressTarget>& target) = 0;
    // Forgets the target: a look-up still running answers nobody.
    virtual void cancel() = 0;
    // The address last delivered could not be connected to. True when the source has another one
    // for the same target, which the next resolve delivers; false (the default) when it has none.
    virtual bool fallBack() { return false; }
};

using IAddressSourcePtr = std::shared_ptr<IAddressSource>;

}  // namespace sockets::jscheduler
