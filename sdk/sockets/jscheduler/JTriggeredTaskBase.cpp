/*
 * Builds the one event a triggered task owns: manualReset chooses QDEvent's manual-reset mode or
 * auto-reset, and the event is never entered in the named-event table.
 */
#include "sockets/jscheduler/JTriggeredTaskBase.h"

namespace sockets::jscheduler {

namespace {

constexpr uint32_t kTaskAutoReset = 0;
constexpr uint32_t kTaskUnregistered = 0;

}  // namespace

JTriggeredTaskBase::JTriggeredTaskBase(const char* eventName, bool manualReset)
    : event_(std::make_shared<QDEvent>(eventName, manualReset ? QDEvent::kManualReset : kTaskAutoReset,
                                       kTaskUnregistered)) {}

}  // namespace sockets::jscheduler
