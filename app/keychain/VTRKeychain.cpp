#include "app/keychain/VTRKeychain.h"

namespace app::keychain {

using platform::secrets::SecretAttributes;
using platform::secrets::SecretStatus;
using platform::secrets::SecureBytes;

const char* const VTRKeychainKeyCredentials = "AuthData";

SecretAttributes VTRKeychain::dictionaryForKey(const std::string& key) {
    return {kService, key, key};
}

bool VTRKeychain::saveData(const SecureBytes& data, const std::string& key) {
    // An item left by an earlier run must not survive a failed add.
    (void)deleteKey(key);
    return store_.store(dictionaryForKey(key), data) == SecretStatus::kSuccess;
}

SecureBytes VTRKeychain::loadData(const std::string& key) {
    SecureBytes data;
    if (store_.lookup(dictionaryForKey(key), data) != SecretStatus::kSuccess) {
        return SecureBytes();
    }
    return data;
}

bool VTRKeychain::deleteKey(const std::string& key) {
    return store_.clear(dictionaryForKey(key)) == SecretStatus::kSuccess;
}

bool VTRKeychain::isAuthDataAvailable() {
    return !loadData(VTRKeychainKeyCredentials).empty();
}

}  // namespace app::keychain
