#include "endpoint/sdk/api/HostCalls.h"

#include <mutex>

namespace endpoint::sdk::api {

namespace {

struct DoorState {
    std::mutex mutex;
    std::shared_ptr<QDCallGate> gate = std::make_shared<QDCallGate>();  // guarded by mutex
    bool closed = false;                                                // guarded by mutex
};

// Never destroyed: a host's exit handler may still stop the library.
DoorState& doorState() {
    static DoorState* const shared = new DoorState();
    return *shared;
}

// Calls into the host under way on this thread, nested ones included.
thread_local unsigned tCallDepth = 0;

}  // namespace

HostCalls::Door HostCalls::current() {
    DoorState& shared = doorState();
    std::lock_guard<std::mutex> guard(shared.mutex);
    return shared.gate;
}

bool HostCalls::isInsideCall() {
    return tCallDepth > 0;
}

void HostCalls::open() {
    DoorState& shared = doorState();
    std::lock_guard<std::mutex> guard(shared.mutex);
    if (shared.closed) {
        shared.gate = std::make_shared<QDCallGate>();
        shared.closed = false;
    }
}

void HostCalls::close() {
    std::shared_ptr<QDCallGate> gate;
    {
        DoorState& shared = doorState();
        std::lock_guard<std::mutex> guard(shared.mutex);
        shared.closed = true;
        gate = shared.gate;
    }
    gate->close();
}

HostCalls::Pass::Pass(const HostCalls::Door& door, bool waited) {
    if (waited) {
        gate_ = door;
        entered_ = gate_->enter();
    } else {
        entered_ = door->admits();
    }
    if (entered_) {
        ++tCallDepth;
    }
}

HostCalls::Pass::~Pass() {
    if (entered_) {
        --tCallDepth;
        if (gate_ != nullptr) {
            gate_->leave();
        }
    }
}

}  // namespace endpoint::sdk::api
