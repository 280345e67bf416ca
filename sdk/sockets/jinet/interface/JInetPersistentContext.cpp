/*
 * Maps the storage and product configuration onto the persisted layout: every path is the
 * product's registry path, or its old one, followed by a fixed key, and every entry is opened
 * through the storage with the product's storage scope. The clear open operations all go through
 * openClear, which builds nothing without both members, and the path getters all go through
 * pathOf. No entry is kept; each call opens a new one, so both members must be set before the
 * first open succeeds.
 */
#include "sockets/jinet/interface/JInetPersistentContext.h"

namespace sockets::jinet {

namespace {

constexpr char kAuthInfoKey[] = "/AuthInfo";
constexpr char kConnectionInfoKey[] = "/ConnectionInfo";
constexpr char kManualKey[] = "/Manual";
constexpr char kManualItemKey[] = "/Manual/";
constexpr char kLastGoodKey[] = "/LastGood";
constexpr char kLastGoodProtoFormat[] = "/LastGood/Proto%u";
constexpr char kLinkMonitorKey[] = "/LinkMonitor";

}  // namespace

std::shared_ptr<QDClearEntry> JInetPersistentContext::openRootEntry() const {
    // An empty key gives the registry path itself, R.
    return openClear(pathOf(false, ""));
}

std::shared_ptr<QDRegEntry> JInetPersistentContext::openAuthInfoEntry() const {
    if (storage_ == nullptr || productConfig_ == nullptr) {
        return nullptr;
    }
    // Unlike the others this asks for a protected entry, with an empty key text; it repeats
    // openClear's member check because it does not go through openClear.
    return storage_->openProtectedEntry(getAuthInfoPath(), QDString(), productConfig_->getStorageScope());
}

std::shared_ptr<QDClearEntry> JInetPersistentContext::openConnectionInfoEntry() const {
    return openClear(getConnectionInfoPath());
}

std::shared_ptr<QDClearEntry> JInetPersistentContext::openOldConnectionInfoEntry() const {
    return openClear(getOldConnectionInfoPath());
}

std::shared_ptr<QDClearEntry> JInetPersistentContext::openManualEntry() const {
    return openClear(getConnectionInfoPath() + kManualKey);
}

std::shared_ptr<QDClearEntry> JInetPersistentContext::openManualItemEntry(const QDString& name) const {
    return openClear(getConnectionInfoPath() + kManualItemKey + name);
}

std::shared_ptr<QDClearEntry> JInetPersistentContext::openLastGoodEntry() const {
    return openClear(getConnectionInfoPath() + kLastGoodKey);
}

std::shared_ptr<QDClearEntry> JInetPersistentContext::openLastGoodProtoEntry(uint32_t protocol) const {
    QDString key;
    // Protocol 3 gives "/LastGood/Proto3"; if formatting fails, no entry is opened.
    if (key.format(kLastGoodProtoFormat, protocol)._isQDResultError()) {
        return nullptr;
    }
    return openClear(getConnectionInfoPath() + key);
}

std::shared_ptr<QDClearEntry> JInetPersistentContext::openOldLastGoodEntry() const {
    return openClear(getOldConnectionInfoPath() + kLastGoodKey);
}

std::shared_ptr<QDClearEntry> JInetPersistentContext::openLinkMonitorEntry() const {
    return openClear(getLinkMonitorPath());
}

QDString JInetPersistentContext::getAuthInfoPath() const {
    return pathOf(false, kAuthInfoKey);
}

QDString JInetPersistentContext::getConnectionInfoPath() const {
    return pathOf(false, kConnectionInfoKey);
}

QDString JInetPersistentContext::getOldConnectionInfoPath() const {
    return pathOf(true, kConnectionInfoKey);
}

QDString JInetPersistentContext::getLinkMonitorPath() const {
    return pathOf(false, kLinkMonitorKey);
}

std::shared_ptr<QDClearEntry> JInetPersistentContext::openClear(const QDString& path) const {
    if (storage_ == nullptr || productConfig_ == nullptr) {
        return nullptr;
    }
    return storage_->openClearEntry(path, productConfig_->getStorageScope());
}

QDString JInetPersistentContext::pathOf(bool old, const char* key) const {
    if (productConfig_ == nullptr) {
        return QDString();
    }
    // Plain concatenation: R "Software/P" and key "/LinkMonitor" give "Software/P/LinkMonitor", so
    // each key must start with a slash.
    return (old ? productConfig_->getOldRegistryPath() : productConfig_->getRegistryPath()) + key;
}

}  // namespace sockets::jinet
