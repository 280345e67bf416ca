#include "sockets/jscheduler/JTriggeredTaskBase.h"

namespace sockets::jscheduler {

namespace {

constexpr uint32_t kAutoReset = 0;
constexpr uint32_t kUnregistered = 0;

}  // namespace

JTriggeredTaskBase::JTriggeredTaskBase(const char* eventName, bool manualReset)
    : event_(std::make_shared<QDEvent>(eventName, manualReset ? QDEvent::kManualReset : kAutoReset,
                                       kUnregistered)) {}

}  // namespace sockets::jscheduler
