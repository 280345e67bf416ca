#include "endpoint/sdk/api/HostCalls.h"

#include <mutex>

namespace endpoint::sdk::api {

namespace {

struct Door {
    std::mutex mutex;
    std::shared_ptr<QDCallGate> gate = std::make_shared<QDCallGate>();  // guarded by mutex
    bool closed = false;                                                // guarded by mutex
};

// Never destroyed: a host's exit handler may still stop the library.
Door& door() {
    static Door* const shared = new Door();
    return *shared;
}

std::shared_ptr<QDCallGate> currentGate() {
    Door& shared = door();
    std::lock_guard<std::mutex> guard(shared.mutex);
    return shared.gate;
}

bool isClosed() {
    Door& shared = door();
    std::lock_guard<std::mutex> guard(shared.mutex);
    return shared.closed;
}

// Calls into the host under way on this thread, nested ones included.
thread_local unsigned tCallDepth = 0;

}  // namespace

bool HostCalls::isInsideCall() {
    return tCallDepth > 0;
}

void HostCalls::open() {
    Door& shared = door();
    std::lock_guard<std::mutex> guard(shared.mutex);
    if (shared.closed) {
        shared.gate = std::make_shared<QDCallGate>();
        shared.closed = false;
    }
}

void HostCalls::close() {
    std::shared_ptr<QDCallGate> gate;
    {
        Door& shared = door();
        std::lock_guard<std::mutex> guard(shared.mutex);
        shared.closed = true;
        gate = shared.gate;
    }
    gate->close();
}

HostCalls::Pass::Pass(bool waited) {
    if (waited) {
        gate_ = currentGate();
        entered_ = gate_->enter();
    } else {
        entered_ = !isClosed();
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
