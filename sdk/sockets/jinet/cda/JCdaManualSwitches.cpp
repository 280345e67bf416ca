#include "sockets/jinet/cda/JCdaManualSwitches.h"

#include <cstdint>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/registry/QDSettingsReadGroup.h"
#include "sockets/jinet/interface/JInetConfig.h"

namespace sockets::jinet {

namespace {

// "Use": the manual entries only, no automatic detection.
constexpr uint32_t kUseManualOnly = 2;

}  // namespace

void JCdaManualSwitches::load() {
    manualEnabled_ = false;
    automatic_ = true;
    if (config_ == nullptr) {
        return;
    }
    const auto entry = config_->getPersistentContext().openManualEntry();
    if (entry == nullptr) {
        return;
    }
    // Both switches from one reading of the settings.
    const QDSettingsReadGroup oneReading;
    uint32_t enabled = 0;
    manualEnabled_ = entry->getUInt32("Enabled", &enabled, 0).getCode() == QDError::eNoError && enabled != 0;
    if (!manualEnabled_) {
        return;
    }
    uint32_t use = 1;
    // A failed read leaves the default in use, which is what an unreadable value counts as.
    (void)entry->getUInt32("Use", &use, 1);
    automatic_ = use != kUseManualOnly;
}

}  // namespace sockets::jinet
