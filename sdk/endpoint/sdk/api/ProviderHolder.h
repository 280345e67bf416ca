// A process-wide slot for one provider facade of the layers below, filled by the library's start and
// emptied by its stop under the runtime lock, and read without a lock by the public factories on the
// host's threads. Reads and writes are atomic operations on the shared pointer, so a factory racing
// the stop gets the provider or an empty pointer (which it answers with 2007), never a torn one.
#pragma once

#include <memory>
#include <utility>

namespace endpoint::sdk::api {

template <class Provider>
class ProviderHolder {
public:
    ProviderHolder() = delete;

    // A copy of the held provider, for the caller to keep for its call; empty while unset.
    static std::shared_ptr<Provider> get() { return std::atomic_load(&provider_); }
    // Holds provider (empty to unset) and lets go of the previous one.
    static void set(std::shared_ptr<Provider> provider) {
        std::atomic_store(&provider_, std::move(provider));
    }

private:
    static inline std::shared_ptr<Provider> provider_;  // empty while the library is not initialised
};

}  // namespace endpoint::sdk::api
