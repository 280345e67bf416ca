#include "endpoint/sdk/api/RollbackStack.h"

#include <utility>

namespace endpoint::sdk::api {

RollbackStack::RollbackStack(std::function<void()> first) {
    push(std::move(first));
}

// noexcept: an undo step that throws ends the process.
RollbackStack::~RollbackStack() {
    while (!steps_.empty()) {
        steps_.back()();
        steps_.pop_back();
    }
}

void RollbackStack::push(std::function<void()> step) {
    if (step) {
        steps_.push_back(std::move(step));
    }
}

void RollbackStack::dismiss() {
    steps_.clear();
}

}  // namespace endpoint::sdk::api
