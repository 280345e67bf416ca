// The persisted layout of the network service: the persistent storage and the product
// configuration, held by the network configuration, turned into the settings entries every reader
// and writer opens. Both members are filled as services 406 and 202 are installed; the context
// keeps no entry open. With R the product's registry path and O its old one, the layout is:
//
//   R                                  clear      (only its sub-key "ConnectionInfo" is tested)
//   R/AuthInfo                         protected  "Data": the stored proxy credentials
//   R/ConnectionInfo                   clear      "ForceRescan", "ForceVerify", "ForceDNS", "Proxy", ...
//   R/ConnectionInfo/Manual            clear      "Enabled", "Use"
//   R/ConnectionInfo/Manual/<nnnn>     clear      one manually entered connection
//   R/ConnectionInfo/LastGood          clear      one sub-key per protocol
//   R/ConnectionInfo/LastGood/Proto<n> clear      the last good connection of protocol n
//   R/LinkMonitor                      clear      "DisableLinkMonitor"
//   O/ConnectionInfo, O/.../LastGood   clear      read when R has no "ConnectionInfo"
//
// Every entry is opened with the product's storage scope. The open operations answer empty
// without storage or product configuration, or when the storage cannot open the entry; the path
// operations answer the path, empty without a product configuration.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/registry/QDClearEntry.h"
#include "qdrt/registry/QDRegEntry.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/interface/IJInetPersistentStorage.h"
#include "sockets/jinet/interface/IJInetProductConfig.h"

namespace sockets::jinet {

class JInetPersistentContext {
public:
    void setStorage(const IJInetPersistentStoragePtr& storage) { storage_ = storage; }
    void setProductConfig(const IJInetProductConfigPtr& productConfig) { productConfig_ = productConfig; }

    std::shared_ptr<QDClearEntry> openRootEntry() const;
    // Under the machine-bound key, so the credentials read back only on this machine.
    std::shared_ptr<QDRegEntry> openAuthInfoEntry() const;
    std::shared_ptr<QDClearEntry> openConnectionInfoEntry() const;
    std::shared_ptr<QDClearEntry> openOldConnectionInfoEntry() const;
    std::shared_ptr<QDClearEntry> openManualEntry() const;
    // name: the manual entry's four decimal digits, such as "0007".
    std::shared_ptr<QDClearEntry> openManualItemEntry(const QDString& name) const;
    std::shared_ptr<QDClearEntry> openLastGoodEntry() const;
    // protocol: an EJInetProtocol number.
    std::shared_ptr<QDClearEntry> openLastGoodProtoEntry(uint32_t protocol) const;
    std::shared_ptr<QDClearEntry> openOldLastGoodEntry() const;
    std::shared_ptr<QDClearEntry> openLinkMonitorEntry() const;

    QDString getAuthInfoPath() const;
    QDString getConnectionInfoPath() const;
    QDString getOldConnectionInfoPath() const;
    QDString getLinkMonitorPath() const;

private:
    // The clear entry at path; empty without storage or product configuration.
    std::shared_ptr<QDClearEntry> openClear(const QDString& path) const;
    // R, or O when old is set, followed by key; empty without a product configuration.
    QDString pathOf(bool old, const char* key) const;

    IJInetPersistentStoragePtr storage_;    // empty until service 406 is installed
    IJInetProductConfigPtr productConfig_;  // empty until service 202 is installed
};

}  // namespace sockets::jinet
