// The persistent storage (service 406): opens the settings entries of the persisted layout. Each
// call opens a new entry object; the entries report failures of their own reads and writes.
#pragma once

#include <memory>

#include "qdrt/registry/QDClearEntry.h"
#include "qdrt/registry/QDRegEntry.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/interface/IJInetService.h"

namespace sockets::jinet {

class IJInetPersistentStorage : public IJInetService {
public:
    // An entry at path whose values are stored enciphered under keyText (empty: the machine-bound
    // key); empty when it cannot be made.
    virtual std::shared_ptr<QDRegEntry> openProtectedEntry(const QDString& path, const QDString& keyText,
                                                           TEntry scope) = 0;
    // An entry at path whose values are stored as they are; empty when it cannot be made.
    virtual std::shared_ptr<QDClearEntry> openClearEntry(const QDString& path, TEntry scope) = 0;
};

using IJInetPersistentStoragePtr = std::shared_ptr<IJInetPersistentStorage>;

}  // namespace sockets::jinet
