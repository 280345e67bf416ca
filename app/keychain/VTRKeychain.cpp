#include "app/keychain/VTRKeychain.h"

#include <utility>

#include "app/core/AppLog.h"

namespace app::keychain {

namespace {

constexpr char kThreadName[] = "Keychain";

}  // namespace

using platform::secrets::SecretAttributes;
using platform::secrets::SecretStatus;
using platform::secrets::SecureBytes;

const char* const VTRKeychainKeyCredentials = "AuthData";

VTRKeychain::VTRKeychain(platform::secrets::SecretStore& store) : store_(store), worker_(kThreadName) {}

VTRKeychain::~VTRKeychain() {
    if (queue<bool>([] { return true; }).wait_for(kEndWait) != std::future_status::ready) {
        core::AppLog::line("Keychain: the keyring does not answer; its calls still queued are given up");
        store_.abandonCalls();
    }
}

SecretAttributes VTRKeychain::dictionaryForKey(const std::string& key) {
    return {kService, key, key};
}

std::future<bool> VTRKeychain::saveData(const SecureBytes& data, const std::string& key) {
    return queue<bool>([this, data, key] {
        // An item left by an earlier run must not survive a failed add.
        (void)store_.clear(dictionaryForKey(key));
        return store_.store(dictionaryForKey(key), data) == SecretStatus::kSuccess;
    });
}

SecureBytes VTRKeychain::loadData(const std::string& key) {
    return queue<SecureBytes>([this, key] { return read(key); }).get();
}

void VTRKeychain::loadData(const std::string& key, platform::mainloop::MainLoop& loop,
                           std::function<void(const SecureBytes&)> answer) {
    worker_.post([this, key, &loop, answer = std::move(answer)]() mutable {
        // The answer moves on with the work posted, so that what it holds goes where it ran, on the main
        // thread, and not with this task on the keychain's. An ended loop drops it here, with a log line
        // of its own.
        (void)loop.post([answer = std::move(answer), data = read(key)] { answer(data); });
    });
}

SecureBytes VTRKeychain::read(const std::string& key) {
    SecureBytes data;
    if (store_.lookup(dictionaryForKey(key), data) != SecretStatus::kSuccess) {
        return SecureBytes();
    }
    return data;
}

std::future<bool> VTRKeychain::deleteKey(const std::string& key) {
    return queue<bool>([this, key] { return store_.clear(dictionaryForKey(key)) == SecretStatus::kSuccess; });
}

bool VTRKeychain::isAuthDataAvailable() {
    return !loadData(VTRKeychainKeyCredentials).empty();
}

template <typename Answer>
std::future<Answer> VTRKeychain::queue(std::function<Answer()> call) {
    // Shared, since a task is copyable.
    auto answer = std::make_shared<std::promise<Answer>>();
    std::future<Answer> later = answer->get_future();
    worker_.post([answer, call = std::move(call)] { answer->set_value(call()); });
    return later;
}

}  // namespace app::keychain
