// Test helper: a socket listener that writes down each report as "<name> <events>" and then does
// `then`. For test programs only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sockets/jscheduler/ISocketEvent.h"

namespace sockets::jscheduler {

class JRecordingSocketListener : public ISocketEvent {
public:
    using Then = std::function<void(const JSocketPtr&, uint32_t)>;

    JRecordingSocketListener(std::vector<std::string>& reports, std::string name, Then then = nullptr)
        : reports_(reports), name_(std::move(name)), then_(std::move(then)) {}

    void handleSocketEvent(const JSocketPtr& socket, uint32_t events) override {
        reports_.push_back(name_ + " " + std::to_string(events));
        if (then_) {
            then_(socket, events);
        }
    }

private:
    std::vector<std::string>& reports_;
    std::string name_;
    Then then_;
};

}  // namespace sockets::jscheduler
