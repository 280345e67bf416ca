#include "comm/inetapi/InetAPI.h"

#include <memory>

#include "comm/inetapi/ConnSpecMonitorService.h"
#include "comm/inetapi/InetApiModule.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/interface/JInetProductConfig.h"
#include "sockets/linksec/stream/openssl/CLibraryUtils.h"

namespace InetAPI {

namespace {

using sockets::jinet::IJInetParam;
using sockets::jinet::IJInetServicePtr;
using EntryPoints = InetApiModule::EntryPoints;

// The operations' signatures as their log lines name them, fixed texts whatever the compiler.
constexpr char kInitializeSignature[] =
    "QDResult InetAPI::initializeWithConfig(const InetAPI::InetConfig &, const QDQueryString &)";
constexpr char kShutdownSignature[] = "void InetAPI::shutdown()";
constexpr char kApplyParametersSignature[] =
    "void InetAPI::applyQueryStringParameters(const QDQueryString &)";
constexpr char kMonitorSignature[] = "QDResult InetAPI::initializeConnectionSpecMonitor()";

// The network instance the interface brings up.
constexpr int32_t kInstance = 0;

// Settings scope 0 is any user, 1 this user (both on this host).
TEntry storageScope(bool allUsers) {
    return allUsers ? 0 : 1;
}

// Instance 0 with the default services, the product configuration of config in place of the
// default one, checked to be there with its parameters since creating it answers nothing.
QDResult createNetworkInstance(const InetConfig& config, const EntryPoints& entry) {
    const sockets::jinet::JSimpleServiceInstallerPtr installer = entry.createDefaultInstaller();
    if (installer == nullptr) {
        QDResult failure = QD_ERROR_OCCURRED(QDError::eNoMemory);
        failure.appendText("No default installer");
        return failure;
    }
    const auto product = std::make_shared<sockets::jinet::JInetProductConfig>(
        storageScope(config.allUsers), storageScope(config.oldAllUsers), config.regPath.c_str(),
        config.oldRegPath.c_str(), config.webAddress.c_str(), config.allUsers, config.tlsOnOtherPorts);
    QD_RETURN_IF_ERROR(installer->addService(product));
    entry.createInstance(kInstance, installer);
    if (entry.getInstance(kInstance) == nullptr || entry.getParams(kInstance) == nullptr) {
        QDResult failure = QD_ERROR_OCCURRED(QDError::eNotFound);
        failure.appendText("Network instance %d or its parameters missing", kInstance);
        return failure;
    }
    return QDError::eNoError;
}

// Installs a protocol's installer into instance 0; an installer that could not be made fails.
QDResult installProtocol(const char* protocol, const IJInetServicePtr& installer, const EntryPoints& entry) {
    if (installer == nullptr) {
        QDResult failure = QD_ERROR_OCCURRED(QDError::eNoMemory);
        failure.appendText("No %s installer", protocol);
        return failure;
    }
    const QDResult installed = entry.installService(kInstance, installer);
    if (installed._isQDResultError()) {
        QDResult failure = QD_ERROR_RETURNED(installed);
        failure.appendText("%s installer refused", protocol);
        return failure;
    }
    return QDError::eNoError;
}

// The protocol installers in their fixed order; the first failure ends the run.
QDResult installProtocols(const InetConfig& config, const EntryPoints& entry) {
    QD_RETURN_IF_ERROR(installProtocol("HTTPS", entry.createHttpsInstaller(), entry));
    QD_RETURN_IF_ERROR(installProtocol("JEDI", entry.createJediInstaller(!config.tlsOnOtherPorts), entry));
    QD_RETURN_IF_ERROR(installProtocol("TLS", entry.createSslInstaller(), entry));
    QD_RETURN_IF_ERROR(installProtocol("UDP", entry.createUdpInstaller(), entry));
    return QDError::eNoError;
}

}  // namespace

QDResult initializeWithConfig(const InetConfig& config, const QDQueryString& query) {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s", kInitializeSignature);
    // Checked before the running state, so a bad configuration is refused in every state.
    if (config.regPath.isEmpty() == QDStatus::eYes) {
        QDResult failure =
            qdCheckFailure(QDError::eBadParameter, "config.regPath.isEmpty() == QDStatus::eNo", QD_LOCATION);
        failure.appendText("Missing registry path");
        return failure;
    }
    if (InetApiModule::isInitialized()) {
        return QDError::eNoError;
    }
    const EntryPoints& entry = InetApiModule::entryPoints();
    entry.initializeSchedulers();
    entry.initializeNetwork();
    // An instance 0 that was there before this start is not this start's to destroy.
    const bool instanceExisted = entry.getInstance(kInstance) != nullptr;
    QDResult started = createNetworkInstance(config, entry);
    if (!started._isQDResultError()) {
        applyQueryStringParameters(query);
        started = installProtocols(config, entry);
    }
    if (started._isQDResultError()) {
        started.logError("%s - failed to start the network layer", kInitializeSignature);
        if (!instanceExisted) {
            entry.destroyInstance(kInstance);
        }
        entry.shutdownNetwork();
        entry.shutdownSchedulers();
        return QD_ERROR_RETURNED(started);
    }
    // Set before fast failover starts: the connection layer runs whether or not it does.
    InetApiModule::setInitialized(true);
    const QDResult fastFailover = entry.initializeFastFailover();
    if (fastFailover.getCode() != QDError::eNoError) {
        fastFailover.logWarning("%s - failed to initialize Fast Failover", kInitializeSignature);
    }
    return QDError::eNoError;
}

void shutdown() {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s", kShutdownSignature);
    if (!InetApiModule::isInitialized()) {
        return;
    }
    const EntryPoints& entry = InetApiModule::entryPoints();
    entry.shutdownFastFailover();
    entry.destroyInstance(kInstance);
    entry.shutdownNetwork();
    entry.shutdownSchedulers();
    InetApiModule::setInitialized(false);
}

void setSslLibraryInit(int32_t value) {
    linksec::stream::openssl::CLibraryUtils::setSslLibraryInit(value);
}

void applyQueryStringParameters(const QDQueryString& query) {
    IJInetParam* params = InetApiModule::entryPoints().getParams(kInstance);
    if (params == nullptr) {
        return;
    }
    const char* const* names = params->getParameterNames();
    if (names == nullptr) {
        return;
    }
    for (uint32_t index = 0; index < IJInetParam::eParamCount; ++index) {
        QDString value;
        if (query.getValue(names[index], value).getCode() != QDError::eNoError ||
            value.isEmpty() == QDStatus::eYes) {
            continue;
        }
        // A refused value leaves the parameter as it was; the start goes on.
        const QDResult set = params->setParameter(index, value.c_str());
        if (set._isQDResultError()) {
            set.logWarning("%s - %s=%s refused", kApplyParametersSignature, names[index], value.c_str());
        }
    }
}

QDResult initializeConnectionSpecMonitor() {
    QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s", kMonitorSignature);
    const QDResult installed =
        InetApiModule::entryPoints().installService(kInstance, std::make_shared<ConnSpecMonitorService>());
    // The start goes on without a monitor: it only observes connection specs.
    if (installed._isQDResultError()) {
        installed.logWarning("%s - connection-spec monitor not installed", kMonitorSignature);
    }
    return QDError::eNoError;
}

}  // namespace InetAPI
