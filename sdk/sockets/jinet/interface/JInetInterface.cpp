/*
 * Keeps one process-wide, reference-counted session container of inet instances keyed by integer
 * id, and exposes it through free functions. initialize and shutdown count users and create or
 * release the container under gEntryLock. Every other entry point copies the container pointer
 * under that lock, looks up the instance by id outside it, and forwards the call. When the
 * container or instance is absent, it returns eNotFound, an empty pointer or cleared outputs.
 * Factory functions build the installer services that callers hand to createInstance or
 * installService, and helpers at the end join and split address and port lists.
 */
#include "sockets/jinet/interface/JInetInterface.h"

#include <new>
#include <string>
#include <utility>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"
#include "qdrt/threads/QDMutexLock.h"
#include "qdrt/threads/QDThreadMutex.h"
#include "sockets/jinet/address/JAddressResolverInstaller.h"
#include "sockets/jinet/auth/JAuthProviderInstaller.h"
#include "sockets/jinet/cda/JCdaStats.h"
#include "sockets/jinet/interface/JConnSpecMonitorHost.h"
#include "sockets/jinet/interface/JConnSpecMonitorInstaller.h"
#include "sockets/jinet/interface/JConnSpecStoreInstaller.h"
#include "sockets/jinet/interface/JFakeSslConnectorFactory.h"
#include "sockets/jinet/interface/JInetConfigInstaller.h"
#include "sockets/jinet/interface/JInetPersistentRegistryStorage.h"
#include "sockets/jinet/interface/JInetProductConfig.h"
#include "sockets/jinet/interface/JInetServiceId.h"
#include "sockets/jinet/interface/JInetSessionContainer.h"
#include "sockets/jinet/interface/JSslInstaller.h"
#include "sockets/jinet/protocol/JHttpsInstaller.h"
#include "sockets/jinet/protocol/JHttpsInstallerExplicitSpec.h"
#include "sockets/jinet/protocol/JJediInstaller.h"
#include "sockets/jinet/protocol/JJediInstallerExplicitSpec.h"
#include "sockets/jinet/protocol/JReuseInstaller.h"
#include "sockets/jinet/protocol/JUdpInstaller.h"
#include "sockets/jinet/protocol/JUdpInstallerDirect.h"

namespace sockets::jinet::JInetInterface {

namespace {

// The separators of address and port lists.
constexpr char kListSeparators[] = " ,;";
// The ports a port list may hold.
constexpr int64_t kLowestPort = 1;
// splitPorts accepts only values from kLowestPort to kHighestPort, so "0" and "70000" are both
// rejected.
constexpr int64_t kHighestPort = 65535;

// The test product of the default installer set; the embedding product replaces it.
constexpr TEntry kTestProductScope = 1;
constexpr TEntry kTestProductSecondaryScope = 1;
constexpr char kTestProductPath[] = "Software/Vantor/TestProduct";
constexpr char kTestProductOldPath[] = "Software/Vantor/TestProduct_old";
constexpr char kTestProductWebAddress[] = "https://www.vantor.com";

// The process-wide state, in this order so that the container goes before the lock at exit.
QDThreadMutex gEntryLock;             // guards the two below
JInetSessionContainerPtr gContainer;  // empty before the first initialize and after the last shutdown
int32_t gUserCount = 0;               // initialize calls not yet matched by shutdown

// The container as it is now; the caller's copy keeps it alive through a concurrent shutdown.
JInetSessionContainerPtr container() {
    // The lock is held only while copying the pointer, so callers run instance methods without
    // holding gEntryLock.
    QDMutexLock lock(gEntryLock);
    return gContainer;
}

// Empty when there is no container or when no instance has this id.
JInetInstancePtr findInstance(int32_t id) {
    const JInetSessionContainerPtr sessions = container();
    return sessions != nullptr ? sessions->find(id) : nullptr;
}

QDResult createAuxObject(int32_t id, uint32_t creatorId, std::shared_ptr<void>& out) {
    // Cleared first, so every failing return leaves out empty.
    out.reset();
    const JInetInstancePtr instance = findInstance(id);
    if (instance == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    // An error from the instance's creator is passed up unchanged through the macro.
    QD_RETURN_IF_ERROR(instance->createAuxObject(creatorId, out));
    return QDError::eNoError;
}

// The instance's provider from its creator creatorId; 2008 without the instance.
template <class... TArguments>
QDResult createProvider(int32_t id, uint32_t creatorId, TArguments&&... arguments) {
    const JInetInstancePtr instance = findInstance(id);
    if (instance == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    return instance->createSocketProvider(creatorId, std::forward<TArguments>(arguments)...);
}

// A new service of type T as a service pointer; empty when it cannot be allocated.
template <class T, class... Arguments>
IJInetServicePtr make(const Arguments&... arguments) {
    // nothrow new covers only the allocation: a failed allocation yields an empty pointer, while
    // an exception from T's constructor still propagates.
    return IJInetServicePtr(new (std::nothrow) T(arguments...));
}

// The JEDI installers' preferImitationTls for an entry point's flag.
uint32_t preferImitationTls(bool flag) {
    // Maps true to 1 and false to 0.
    return flag ? 1u : 0u;
}

}  // namespace

// Only the first call, or a later one after a failed allocation left gContainer empty, creates the
// container. The count rises on every call, whether or not the allocation succeeded.
void initialize() {
    QDMutexLock lock(gEntryLock);
    if (gContainer == nullptr) {
        gContainer.reset(new (std::nothrow) JInetSessionContainer());
    }
    ++gUserCount;
}

void shutdown() {
    // Other threads that copied the container through container() keep it alive past this point.
    // It is destroyed when the last copy is released.
    JInetSessionContainerPtr leaving;
    QDMutexLock lock(gEntryLock);
    // Compares the count before decrementing: an old value of 1 drops to 0 and releases the
    // container, while an old value of 3 drops to 2 and keeps it.
    if (gUserCount-- <= 1) {
        leaving = std::move(gContainer);
    }
    // The lock goes first, then leaving with the instances only it still holds.
}

void createInstance(int32_t id, const IJInetServicePtr& service) {
    const JInetSessionContainerPtr sessions = container();
    // Non-negative ids are looked up or created, but negative ids are only looked up. So
    // createInstance(-1, service) installs nothing unless an instance with id -1 already exists.
    const JInetInstancePtr instance = sessions == nullptr ? nullptr
                                      : id >= 0           ? sessions->getOrCreate(id)
                                                          : sessions->find(id);
    if (instance != nullptr) {
        // The installers log their own failures; callers do not look at the answer.
        (void)instance->installService(service);
    }
}

// The container chooses and writes the new id. Without a container, id keeps the value the caller
// passed, and the result of createWithNewId is ignored either way.
void createInstanceWithNewId(int32_t& id) {
    const JInetSessionContainerPtr sessions = container();
    if (sessions != nullptr) {
        (void)sessions->createWithNewId(id);
    }
}

// The instance is returned through its host interface. The pointer is empty when the id is unknown
// or there is no container.
std::shared_ptr<IJInetServiceHost> getInstance(int32_t id) {
    return findInstance(id);
}

void destroyInstance(int32_t id) {
    const JInetSessionContainerPtr sessions = container();
    if (sessions != nullptr) {
        sessions->remove(id);
    }
}

// Unlike createInstance, this never creates an instance and reports eNotFound for an unknown id.
QDResult installService(int32_t id, const IJInetServicePtr& service) {
    const JInetInstancePtr instance = findInstance(id);
    if (instance == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    QD_RETURN_IF_ERROR(instance->installService(service));
    return QDError::eNoError;
}

IJInetServicePtr getService(int32_t id, uint32_t serviceId) {
    const JInetInstancePtr instance = findInstance(id);
    return instance != nullptr ? instance->getService(serviceId) : nullptr;
}

IJInetParam* getParams(int32_t id) {
    const JInetInstancePtr instance = findInstance(id);
    return instance != nullptr ? instance->getParams() : nullptr;
}

void getRegistryInfo(int32_t id, QDString& path, uint32_t& scope) {
    // Reset first, so an unknown id yields an empty path and scope 0.
    path.clear();
    scope = 0;
    const JInetInstancePtr instance = findInstance(id);
    if (instance != nullptr) {
        instance->getRegistryInfo(path, scope);
    }
}

void getReservedFlags(int32_t id, bool& first, bool& second) {
    // Both flags read false when the id is unknown.
    first = false;
    second = false;
    const JInetInstancePtr instance = findInstance(id);
    if (instance != nullptr) {
        instance->getReservedFlags(first, second);
    }
}

void getCurrentProxies(int32_t id, bool masked, TCurrentProxyList& list) {
    // Cleared first, so an unknown id yields an empty list.
    list.clear();
    const JInetInstancePtr instance = findInstance(id);
    if (instance != nullptr) {
        instance->getCurrentProxies(masked, list);
    }
}

QDResult saveManualSpec(int32_t id, const ConnectionSpec& spec) {
    const JInetInstancePtr instance = findInstance(id);
    if (instance == nullptr) {
        return QD_ERROR_OCCURRED(QDError::eNotFound);
    }
    QD_RETURN_IF_ERROR(instance->saveManualSpec(spec));
    return QDError::eNoError;
}

// These four wrappers differ only in the creator id they pass to createAuxObject.
QDResult createAuxObject116(int32_t id, std::shared_ptr<void>& out) {
    return createAuxObject(id, 116, out);
}

QDResult createAuxObject117(int32_t id, std::shared_ptr<void>& out) {
    return createAuxObject(id, 117, out);
}

QDResult createAuxObject118(int32_t id, std::shared_ptr<void>& out) {
    return createAuxObject(id, 118, out);
}

QDResult createAuxObject119(int32_t id, std::shared_ptr<void>& out) {
    return createAuxObject(id, 119, out);
}

QDResult createJediSocketProvider(int32_t id, const TAddressList& addresses, const TAddressList& hostNames,
                                  const TPortList& ports, ISocketProviderPtr& out) {
    // createProvider does not touch out when the instance is missing, so out keeps whatever the
    // caller had in it.
    return createProvider(id, eServiceJediSocketProviderCreator, addresses, hostNames, ports, out);
}

QDResult createUdpSocketProvider(int32_t id, const TAddressList& addresses, const TAddressList& hostNames,
                                 const TPortList& ports, ISocketProviderPtr& out) {
    return createProvider(id, eServiceUdpSocketProviderCreator, addresses, hostNames, ports, out);
}

QDResult createProbeSocketProvider(int32_t id, const TAddress& address, const TAddress& hostName,
                                   const TPortList& ports, ISimpleSocketProviderPtr& out) {
    return createProvider(id, eServiceProbeSocketProviderCreator, address, hostName, ports, out);
}

QDResult createFfoSocketProvider(int32_t id, const TAddress& address, const TAddress& hostName,
                                 const TPortList& ports, ISimpleSocketProviderPtr& out) {
    return createProvider(id, eServiceFfoSocketProviderCreator, address, hostName, ports, out);
}

QDResult createReuseSocketProvider(int32_t id, const TAddress& target, uint32_t port,
                                   const jscheduler::JSocketPtr& socket, bool forSsl,
                                   ISimpleSocketProviderPtr& out) {
    // The target, port, socket and forSsl reach the instance's createSocketProvider in this order,
    // followed by out.
    return createProvider(id, eServiceReuseSocketProviderCreator, target, port, socket, forSsl, out);
}

QDResult createHttpExchangeProvider(int32_t id, const TAddressList& addresses, const TAddressList& hostNames,
                                    const TPortList& ports, IHttpExchangeProviderPtr& out) {
    return createProvider(id, eServiceHttpExchangeProviderCreator, addresses, hostNames, ports, out);
}

QDResult createHttpsSocketProvider(int32_t id, const TAddressList& addresses, const TAddressList& hostNames,
                                   const TPortList& ports, IHttpsSocketProviderPtr& out) {
    return createProvider(id, eServiceHttpsSocketProviderCreator, addresses, hostNames, ports, out);
}

QDResult createWebSocketSocketProvider(int32_t id, const TAddressList& addresses,
                                       const TAddressList& hostNames, const TPortList& ports,
                                       const QDString& host, const QDString& path,
                                       const QDString& subProtocol, const THttpHeaderList& headers,
                                       bool messageMode, bool binaryFrames,
                                       IWebSocketSocketProviderPtr& out) {
    // All the WebSocket settings are forwarded in declaration order after the three lists.
    return createProvider(id, eServiceWebSocketSocketProviderCreator, addresses, hostNames, ports, host, path,
                          subProtocol, headers, messageMode, binaryFrames, out);
}

JSimpleServiceInstallerPtr createDefaultInstaller() {
    // Returns empty before building any service if the installer itself cannot be allocated.
    const JSimpleServiceInstallerPtr installer(new (std::nothrow) JSimpleServiceInstaller());
    if (installer == nullptr) {
        return nullptr;
    }
    // Services are added in array order: configuration, persistent storage, product, spec store,
    // auth provider, spec monitor, address resolver.
    const IJInetServicePtr services[] = {
        make<JInetConfigInstaller>(),
        make<JInetPersistentRegistryStorage>(),
        make<JInetProductConfig>(kTestProductScope, kTestProductSecondaryScope, kTestProductPath,
                                 kTestProductOldPath, kTestProductWebAddress, false, true),
        make<JConnSpecStoreInstaller>(),
        make<JAuthProviderInstaller>(),
        make<JConnSpecMonitorInstaller>(),
        make<JAddressResolverInstaller>(),
    };
    for (const IJInetServicePtr& service : services) {
        // A service that could not be allocated fails the list, as addService refuses it.
        if (installer->addService(service)._isQDResultError()) {
            // Returning here discards the services added so far along with the installer.
            return nullptr;
        }
    }
    // Each of the seven services was accepted by addService.
    return installer;
}

IJInetServicePtr createJediInstaller(bool flag) {
    return make<JJediInstaller>(preferImitationTls(flag));
}

IJInetServicePtr createJediInstallerExplicitSpec(const ConnectionSpecPtr& spec, bool flag) {
    // The spec is dereferenced only when non-null; a null spec yields an empty service without
    // constructing anything.
    return spec != nullptr ? make<JJediInstallerExplicitSpec>(*spec, preferImitationTls(flag)) : nullptr;
}

IJInetServicePtr createHttpsInstaller() {
    return make<JHttpsInstaller>();
}

IJInetServicePtr createHttpsInstallerExplicitSpec(const ConnectionSpecPtr& spec) {
    // Same null-spec rule as the JEDI explicit-spec factory.
    return spec != nullptr ? make<JHttpsInstallerExplicitSpec>(*spec) : nullptr;
}

IJInetServicePtr createUdpInstaller() {
    return make<JUdpInstaller>();
}

IJInetServicePtr createUdpInstallerDirect() {
    return make<JUdpInstallerDirect>();
}

IJInetServicePtr createReuseInstaller() {
    return make<JReuseInstaller>();
}

IJInetServicePtr createSslInstaller() {
    return make<JSslInstaller>();
}

IJInetServicePtr createConnSpecMonitorHost() {
    return make<JConnSpecMonitorHost>();
}

IJInetServicePtr createFakeSslConnectorFactory() {
    return make<JFakeSslConnectorFactory>();
}

IJInetServicePtr createNullService() {
    // Always returns an empty service pointer.
    return nullptr;
}

QDString joinStrings(const TAddressList& items) {
    QDString joined;
    for (const QDString& item : items) {
        // Compares element addresses, not values, so only the first element lacks a leading comma,
        // and equal strings such as {"a","a"} still give "a,a". An empty list gives an empty
        // string.
        if (&item != &items.front()) {
            joined += ",";
        }
        joined += item;
    }
    return joined;
}

QDString joinPorts(const TPortList& ports) {
    TAddressList texts;
    for (const uint32_t port : ports) {
        // Each port becomes decimal text, so {80, 443} joins to "80,443".
        texts.emplace_back(std::to_string(port).c_str());
    }
    return joinStrings(texts);
}

void splitAddresses(const QDString& text, TAddressList& list) {
    list.clear();
    QDString token;
    size_t position = 0;
    // Splits on any space, comma or semicolon and stops at the first error from getNextToken.
    while (!text.getNextToken(token, position, kListSeparators)._isQDResultError()) {
        list.push_back(token);
    }
}

void splitPorts(const QDString& text, TPortList& list) {
    list.clear();
    QDString token;
    size_t position = 0;
    while (!text.getNextToken(token, position, kListSeparators)._isQDResultError()) {
        int64_t port = 0;
        // Parsed in base 10, so a token such as "0x50" is not read as hexadecimal.
        QDResult read = token.toInt64(port, 10);
        // Ports are 16 bits: a larger or negative number would turn into another port later.
        if (!read._isQDResultError() && (port < kLowestPort || port > kHighestPort)) {
            read = QDResult(QDError::eBadFormat, "String \"%s\" not a port number in %s", token.c_str(),
                            QD_LOCATION_TEXT);
        }
        if (read._isQDResultError()) {
            qdReportResultIfError(QDLogLevel::eDebug, QD_ERROR_RETURNED(read), QD_LOCATION);
            // Stops at the first bad token after logging it at debug level, keeping the ports read
            // before it: "80,abc,443" leaves {80}.
            return;
        }
        // The narrowing cast cannot change the value, because the range check above admitted only
        // 1 to 65535.
        list.push_back(static_cast<uint32_t>(port));
    }
}

QDString getCdaStats() {
    // Returns the report text of the process-wide statistics object.
    return JCdaStats::process().getReport();
}

}  // namespace sockets::jinet::JInetInterface
