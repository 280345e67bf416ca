/*
 * Holds the network service's configuration: range-checked integer parameters, service slots that
 * can each be set once, and the proxy sniffer-creator lists built at construction. Every parameter
 * starts at its default, and text and numeric setters pass through the same range check. A second
 * value for a slot is refused with eExists, and the storage and product config are also handed to
 * the persistent context. Socket creators and HTTP policies are made on demand from the filled
 * slots and the current parameters.
 */
#include "sockets/jinet/interface/JInetConfig.h"

#include <cstring>
#include <limits>
#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jhttp/JHttp10Policy.h"
#include "sockets/jhttp/JHttp11Policy.h"
#include "sockets/jinet/interface/JInetServiceId.h"
#include "sockets/jinet/sniff/JDirectSnifferFirefoxCreator.h"
#include "sockets/jinet/sniff/JDirectSnifferSafariCreator.h"
#include "sockets/jinet/sniff/JRegistrySnifferCreator.h"
#include "sockets/jinet/sniff/JScriptSnifferFirefoxCreator.h"
#include "sockets/jinet/sniff/JScriptSnifferSafariCreator.h"
#include "sockets/linksec/stream/openssl/CBareConnMgr.h"

namespace sockets::jinet {

namespace {

// The values each parameter accepts and its default, by EJInetParam index.
struct ParameterRule {
    // Bounds are inclusive; setParameter refuses any value outside them.
    int32_t minimum;
    int32_t maximum;
    // The constructor loads this into each parameter.
    int64_t byDefault;
};

// Rows must stay in EJInetParam order, because the constructor and setParameter index this table
// directly; for example, WpadFreq accepts 5 and up and starts at 60.
constexpr ParameterRule kParameterRules[IJInetParam::eParamCount] = {
    {0, 2, 1},                                     // customParam_WpadUsage
    {5, std::numeric_limits<int32_t>::max(), 60},  // customParam_WpadFreq
    {0, 1, 0},                                     // customParam_ForceMultProv
    {0, 1, 0},                                     // customParam_DisablePacWinHttp
    {0, 1, 0},                                     // customParam_DisablePacParsing
    {0, 1, 1},                                     // wizardParam_AllowPACparsing
    {0, 1, 1},                                     // wizardParam_AllowPort443
    {0, 1, 0},                                     // customParam_UseHTTP10
};

// The parameter names, an external interface: the bring-up looks each up in its query string.
constexpr const char* kParameterNames[IJInetParam::eParamCount] = {
    "customParam_WpadUsage",         "customParam_WpadFreq",          "customParam_ForceMultProv",
    "customParam_DisablePacWinHttp", "customParam_DisablePacParsing", "wizardParam_AllowPACparsing",
    "wizardParam_AllowPort443",      "customParam_UseHTTP10",
};

// The name of the string value that isForceDns reads from the connection-info entry.
constexpr char kForceDnsValue[] = "ForceDNS";

// A new creator given the factory; empty when it cannot be allocated.
template <class T, class... Arguments>
std::shared_ptr<T> makeCreator(const ISocketIoMonitorFactoryPtr& factory, const Arguments&... arguments) {
    // A failed nothrow allocation returns an empty pointer as is, without a factory.
    std::shared_ptr<T> creator(new (std::nothrow) T(arguments...));
    if (creator != nullptr) {
        // The factory itself may be empty if setIoMonitorFactory was never called; it is passed on
        // regardless.
        creator->setIoMonitorFactory(factory);
    }
    return creator;
}

// Fills an empty service slot.
template <class T>
QDResult fillSlot(std::shared_ptr<T>& slot, const std::shared_ptr<T>& service) {
    // An empty service is refused as a bad parameter before the slot is looked at.
    QD_CHECK_PARAMETER(service != nullptr);
    // Once a slot is filled it stays filled: a second call fails with eExists, even with the same
    // service.
    if (slot != nullptr) {
        return QD_ERROR_OCCURRED(QDError::eExists);
    }
    slot = service;
    return QDError::eNoError;
}

}  // namespace

// Both sniffer lists and the connect semaphore with kConnectPermits permits are made in the
// initializer list, so _initSniffers can push into the lists.
JInetConfig::JInetConfig()
    : snapshotSnifferCreators_(std::make_shared<TProxySnifferCreatorList>()),
      snifferCreators_(std::make_shared<TProxySnifferCreatorList>()),
      connectSemaphore_(std::make_shared<JAsyncSemaphore>(kConnectPermits)) {
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "%s-IOSPROXY; Creating JInetConfig object.",
                  __PRETTY_FUNCTION__);
    // Every parameter starts at its rule's default; WpadUsage, for example, starts at 1.
    for (uint32_t index = 0; index < eParamCount; ++index) {
        parameters_[index].store(kParameterRules[index].byDefault);
    }
    _initSniffers();
}

uint32_t JInetConfig::getServiceId() const {
    return eServiceConfig;
}

QDResult JInetConfig::setParameter(uint32_t index, const char* value) {
    if (index >= eParamCount) {
        return QD_ERROR_OCCURRED(QDError::eBadIndex);
    }
    QD_CHECK_PARAMETER(value != nullptr);
    // "Off" and "On" are exact, case-sensitive matches for 0 and 1, and they are still checked
    // against the parameter's range.
    if (std::strcmp(value, "Off") == 0) {
        return setParameter(index, 0);
    }
    if (std::strcmp(value, "On") == 0) {
        return setParameter(index, 1);
    }
    // Read wide, so that a number beyond int32_t is refused rather than cut to its low bits.
    int64_t number = 0;
    // Text that does not parse counts as 0, so "abc" sets a 0..1 switch to 0 but is refused for
    // WpadFreq, whose minimum is 5.
    if (QDString(value).toInt64(number, 10)._isQDResultError()) {
        number = 0;
    }
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: %u=%lld", __PRETTY_FUNCTION__, index,
                      static_cast<long long>(number));
        return QD_ERROR_OCCURRED(QDError::eBadParameter);
    }
    return setParameter(index, static_cast<int32_t>(number));
}

QDResult JInetConfig::setParameter(uint32_t index, int32_t value) {
    if (index >= eParamCount) {
        return QD_ERROR_OCCURRED(QDError::eBadIndex);
    }
    const ParameterRule& rule = kParameterRules[index];
    // WpadUsage accepts 0 to 2, so 3 is logged and refused and the old value stays.
    if (value < rule.minimum || value > rule.maximum) {
        QDLogger::log(QDLogLevel::eDebug, nullptr, nullptr, "%s: %u=%d", __PRETTY_FUNCTION__, index, value);
        return QD_ERROR_OCCURRED(QDError::eBadParameter);
    }
    // The store is atomic, so a reader on another thread sees either the old value or the new one.
    parameters_[index].store(value);
    return QDError::eNoError;
}

int64_t JInetConfig::getParameter(uint32_t index) const {
    // An out-of-range index reads as 0 rather than failing.
    return index < eParamCount ? parameters_[index].load() : 0;
}

const char* const* JInetConfig::getParameterNames() const {
    // Returns the static table itself, one name per parameter index, valid for the whole program.
    return kParameterNames;
}

QDResult JInetConfig::setIoMonitorFactory(const ISocketIoMonitorFactoryPtr& factory) {
    return fillSlot(ioMonitorFactory_, factory);
}

QDResult JInetConfig::setPersistentStorage(const IJInetPersistentStoragePtr& storage) {
    QD_RETURN_IF_ERROR(fillSlot(persistentStorage_, storage));
    // The persistent context gets the storage only after the slot has accepted it, so a refused
    // second storage never reaches the context.
    persistentContext_.setStorage(storage);
    return QDError::eNoError;
}

QDResult JInetConfig::setProductConfig(const IJInetProductConfigPtr& productConfig) {
    QD_RETURN_IF_ERROR(fillSlot(productConfig_, productConfig));
    persistentContext_.setProductConfig(productConfig);
    return QDError::eNoError;
}

QDResult JInetConfig::setAddressResolver(const IAddressResolverPtr& resolver) {
    return fillSlot(addressResolver_, resolver);
}

QDResult JInetConfig::setFakeSslConnectorFactory(const ISslConnectorFactoryPtr& factory) {
    return fillSlot(fakeSslConnectorFactory_, factory);
}

QDResult JInetConfig::setSslConnectorFactory(const ISslConnectorFactoryPtr& factory) {
    return fillSlot(sslConnectorFactory_, factory);
}

QDResult JInetConfig::setLinkMonitor(const JLinkConnectMonitorBasePtr& monitor) {
    QD_CHECK_PARAMETER(monitor != nullptr);
    // A monitor refused here is left unbound.
    if (linkMonitor_ != nullptr) {
        return QD_ERROR_OCCURRED(QDError::eExists);
    }
    // Binding comes after the checks, so only an accepted monitor is ever initialized with this
    // config.
    monitor->initialize(this);
    linkMonitor_ = monitor;
    return QDError::eNoError;
}

std::shared_ptr<JTcpSocketCreator> JInetConfig::createTcpSocketCreator(bool reusePort) const {
    // reusePort goes to the creator's constructor; the result is empty if allocation fails.
    return makeCreator<JTcpSocketCreator>(ioMonitorFactory_, reusePort);
}

std::shared_ptr<JUdpSocketCreator> JInetConfig::createUdpSocketCreator() const {
    return makeCreator<JUdpSocketCreator>(ioMonitorFactory_);
}

std::shared_ptr<JReuseSocketCreator> JInetConfig::createReuseSocketCreator(
    const jscheduler::JSocketPtr& existing) const {
    // The existing socket goes to the new creator's constructor.
    return makeCreator<JReuseSocketCreator>(ioMonitorFactory_, existing);
}

jhttp::IHttpPolicyPtr JInetConfig::createHttpPolicy(const char* host) const {
    // A non-zero UseHTTP10 picks the HTTP/1.0 policy, which is made without the host; the default
    // 0 picks HTTP/1.1 built with host. Either result is empty if allocation fails.
    if (getParameter(eUseHttp10) != 0) {
        return jhttp::IHttpPolicyPtr(new (std::nothrow) jhttp::JHttp10Policy());
    }
    return jhttp::IHttpPolicyPtr(new (std::nothrow) jhttp::JHttp11Policy(host));
}

const char* JInetConfig::getServiceDomainSuffix() const {
    // A constant of the TLS connection manager, not part of this config's state.
    return linksec::stream::openssl::CBareConnMgr::kServiceDomainSuffix;
}

bool JInetConfig::getProductSwitchA() const {
    // Without a product config, both switches read false, the web address and registry path read
    // empty, and the storage scope reads 0.
    return productConfig_ != nullptr && productConfig_->getSwitchA();
}

bool JInetConfig::getProductSwitchB() const {
    return productConfig_ != nullptr && productConfig_->getSwitchB();
}

QDString JInetConfig::getWebAddress() const {
    return productConfig_ != nullptr ? productConfig_->getWebAddress() : QDString();
}

QDString JInetConfig::getRegistryPath() const {
    return productConfig_ != nullptr ? productConfig_->getRegistryPath() : QDString();
}

TEntry JInetConfig::getStorageScope() const {
    return productConfig_ != nullptr ? productConfig_->getStorageScope() : 0;
}

bool JInetConfig::isForceDns(QDString& value) const {
    // value is cleared first, so it is empty on every false return.
    value.clear();
    const std::shared_ptr<QDClearEntry> entry = persistentContext_.openConnectionInfoEntry();
    // A missing entry or a failed read counts as not forced; a missing value defaults to empty and
    // also gives false.
    if (entry == nullptr || entry->getString(kForceDnsValue, value, "")._isQDResultError()) {
        value.clear();
        return false;
    }
    // Any non-empty string turns it on, whatever its text.
    return value.isEmpty() != QDStatus::eYes;
}

const TProxySnifferCreatorList& JInetConfig::getSnapshotSnifferCreators() const {
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "%s-IOSPROXY; Getting the sniffer creators.",
                  __PRETTY_FUNCTION__);
    // Holds only the direct creators (Safari, Firefox, registry); the script creators live only in
    // snifferCreators_.
    return *snapshotSnifferCreators_;
}

// Each browser's direct creator goes into both lists, its script creator only into the full list,
// and the registry creator into both, with the same objects shared between the lists. The snapshot
// list ends as Safari, Firefox, registry; the full list ends as Safari, Safari script, Firefox,
// Firefox script, registry.
void JInetConfig::_initSniffers() {
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "%s-IOSPROXY; Creating Safari Sniffers.",
                  __PRETTY_FUNCTION__);
    const IProxySnifferCreatorPtr safari = std::make_shared<JDirectSnifferSafariCreator>();
    const IProxySnifferCreatorPtr safariScript = std::make_shared<JScriptSnifferSafariCreator>();
    snapshotSnifferCreators_->push_back(safari);
    QDLogger::log(QDLogLevel::eInfo, nullptr, nullptr, "%s-IOSPROXY; Pushing onto sniffer list.",
                  __PRETTY_FUNCTION__);
    snifferCreators_->push_back(safari);
    snifferCreators_->push_back(safariScript);

    const IProxySnifferCreatorPtr firefox = std::make_shared<JDirectSnifferFirefoxCreator>();
    const IProxySnifferCreatorPtr firefoxScript = std::make_shared<JScriptSnifferFirefoxCreator>();
    snapshotSnifferCreators_->push_back(firefox);
    snifferCreators_->push_back(firefox);
    snifferCreators_->push_back(firefoxScript);

    // Built with a pointer to this config while it is still being constructed: the parameters and
    // lists are set by now, but every service slot is still empty.
    const IProxySnifferCreatorPtr registry = std::make_shared<JRegistrySnifferCreator>(this);
    snapshotSnifferCreators_->push_back(registry);
    snifferCreators_->push_back(registry);
}

}  // namespace sockets::jinet
