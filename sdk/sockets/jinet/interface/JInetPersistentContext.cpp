#include "sockets/jinet/interface/JInetPersistentContext.h"

namespace sockets::jinet {

namespace {

constexpr char kAuthInfoKey[] = "/AuthInfo";

}  // namespace

std::shared_ptr<QDRegEntry> JInetPersistentContext::openAuthInfoEntry() const {
    if (storage_ == nullptr || productConfig_ == nullptr) {
        return nullptr;
    }
    // An empty key text selects the machine-bound key, so the credentials read back only here.
    return storage_->openProtectedEntry(productConfig_->getRegistryPath() + kAuthInfoKey, QDString(),
                                        productConfig_->getStorageScope());
}

}  // namespace sockets::jinet
