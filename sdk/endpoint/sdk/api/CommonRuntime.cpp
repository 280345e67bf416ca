#include "endpoint/sdk/api/CommonRuntime.h"

#include <cstdlib>
#include <memory>

#include "endpoint/sdk/api/HostCalls.h"
#include "endpoint/sdk/api/RuntimeLockHold.h"
#include "endpoint/sdk/api/log/LogCoordinator.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/file/QDFileSpec.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/registry/QDClearEntry.h"
#include "qdrt/threads/CRuntimeInit.h"

namespace endpoint::sdk::api {

namespace {

using RuntimeInitGuard = qdrt::CRuntimeInit<qdrt::CProductionRuntime, qdrt::detail::RuntimeInitializersStore>;

// The product whose settings move from the former preferences domain to the current one.
constexpr char kMigratedProduct[] = "SDK";
// Scope 1 of the settings store: the current user on this host.
constexpr TEntry kCurrentUserThisHost = 1;

const char* yesNo(bool value) {
    return value ? "true" : "false";
}

}  // namespace

struct CommonRuntime::State {
    QDMutex* const lock = RuntimeLockHold::makeLock("HarlowAPIRuntimeLock");
    bool initialized = false;                           // guarded by lock
    std::shared_ptr<log::ILogCoordinator> coordinator;  // kept from a start until terminate; guarded by lock
    std::shared_ptr<RuntimeInitGuard> guard;            // kept from a start until terminate; guarded by lock
    bool exitHandlerInstalled = false;                  // guarded by lock
};

vantor::RCode CommonRuntime::initialize(const vantor::RuntimeConfig& config, const std::string& productName) {
    State& runtime = state();
    RuntimeLockHold hold(*runtime.lock);
    if (runtime.initialized) {
        return types::mapToRCode(QDError::eBadState);
    }
    // A run begins: the host's listener and handlers are called again, until the next stop.
    HostCalls::open();
    QDLogger::setProcessName(productName.c_str());
    // After the logger's first use, so that the handler runs before the logger's static destruction.
    if (!runtime.exitHandlerInstalled) {
        runtime.exitHandlerInstalled = std::atexit(&CommonRuntime::onProcessExit) == 0;
    }
    QDClearEntry::migrateProductSettings(QDString(kMigratedProduct), kCurrentUserThisHost,
                                         QDClearEntry::getOldAppIdPrefix(), QDClearEntry::getAppIdPrefix());

    auto coordinator = std::make_shared<log::LogCoordinator>();
    qdReportResultIfError(QDLogLevel::eWarning, coordinator->initialize(config), QD_LOCATION);
    logStart(config);

    // Made before the one kept from an earlier start goes, so that the initialisers do not stop between.
    runtime.guard = std::make_shared<RuntimeInitGuard>();
    const vantor::RCode code = types::mapToRCode(runtime.guard->initResult().getCode());
    if (code > vantor::kRCodeSuccess) {
        return code;
    }
    runtime.coordinator = coordinator;
    runtime.initialized = true;
    return vantor::kRCodeSuccess;
}

bool CommonRuntime::isInitialized() {
    State& runtime = state();
    RuntimeLockHold hold(*runtime.lock);
    return runtime.initialized;
}

void CommonRuntime::terminate() {
    State& runtime = state();
    RuntimeLockHold hold(*runtime.lock);
    runtime.initialized = false;
    runtime.coordinator.reset();
    runtime.guard.reset();
    // What the logger still keeps for replay is this run's or older (with logging off, or with no log file
    // to take it over, nothing emptied the buffer): the next start's listener and file hear their own run
    // only. The buffer keeps nothing after the first stop, as after a start that opened its file.
    QDLogger::clearBuffer();
}

void CommonRuntime::forgetListener() {
    State& runtime = state();
    RuntimeLockHold hold(*runtime.lock);
    if (runtime.coordinator != nullptr) {
        runtime.coordinator->forgetListener();
    }
}

CommonRuntime::State& CommonRuntime::state() {
    // Never destroyed: an exit handler of the host may still stop the runtime.
    static State* const runtime = new State;
    return *runtime;
}

void CommonRuntime::logStart(const vantor::RuntimeConfig& config) {
    // Copied out: the configuration is packed, so its members cannot be bound to references.
    const bool enableLogging = config.enableLogging;
    const bool verboseLogging = config.verboseLogging;
    const bool injectedListener = config.logListener != nullptr;
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "***** Harlow SDKCommon *****");
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "initialize");
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "enableLogging = %s", yesNo(enableLogging));
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "verboseLogging = %s", yesNo(verboseLogging));
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "using injected log event listener = %s",
                  yesNo(injectedListener));
    QDString processPath;
    // A path that cannot be read is logged empty.
    static_cast<void>(QDFileSpec::getProcessPath(processPath));
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "getProcessPath = %s", processPath.c_str());
}

void CommonRuntime::onProcessExit() {
    State& runtime = state();
    RuntimeLockHold hold(*runtime.lock);
    runtime.initialized = false;
    runtime.guard.reset();
    forgetListener();
    runtime.coordinator.reset();
}

}  // namespace endpoint::sdk::api
