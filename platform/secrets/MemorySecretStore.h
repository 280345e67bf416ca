// A SecretStore in this process's memory, for tests: the same answers as a working Secret Service,
// nothing written anywhere. Safe on any thread.
#pragma once

#include <map>
#include <mutex>
#include <tuple>

#include "platform/secrets/SecretStore.h"

namespace platform::secrets {

class MemorySecretStore : public SecretStore {
public:
    SecretStatus store(const SecretAttributes& attributes, const SecureBytes& value) override;
    SecretStatus lookup(const SecretAttributes& attributes, SecureBytes& out) override;
    SecretStatus clear(const SecretAttributes& attributes) override;

private:
    using Key = std::tuple<std::string, std::string, std::string>;
    static Key keyOf(const SecretAttributes& attributes);

    std::mutex lock_;                   // guards items_
    std::map<Key, SecureBytes> items_;  // by service, account and generic
};

}  // namespace platform::secrets
