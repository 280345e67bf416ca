#include "qdrt/threads/RuntimeInitializersStore.h"

#include <map>
#include <memory>
#include <new>
#include <vector>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDResultReport.h"

namespace qdrt::detail {

class RuntimeInitializersStoreImpl {
public:
    using Initializers = std::multimap<uint32_t, RuntimeInitializersStore::Initializer>;

    bool initialized = false;
    bool shutDown = false;
    QDResult result{QDError::eNoError};
    // A multimap keeps equal order numbers in registration order.
    Initializers initializers;
    // The initialisers still to run while a pass runs; null otherwise.
    Initializers* pending = nullptr;
    std::vector<RuntimeInitializersStore::Finalizer> finalizers;  // registration order
};

RuntimeInitializersStore::RuntimeInitializersStore()
    : impl_(new (std::nothrow) RuntimeInitializersStoreImpl) {}

RuntimeInitializersStore::~RuntimeInitializersStore() = default;

RuntimeInitializersStore& RuntimeInitializersStore::getInstance() {
    static RuntimeInitializersStore store;
    return store;
}

void RuntimeInitializersStore::addInitializer(uint32_t order, Initializer initializer) {
    if (impl_) {
        impl_->initializers.emplace(order, initializer);
        if (impl_->pending != nullptr) {
            impl_->pending->emplace(order, initializer);
        }
    }
}

bool RuntimeInitializersStore::addFinalizer(Finalizer finalizer) {
    if (impl_) {
        impl_->finalizers.push_back(finalizer);
    }
    return true;
}

void RuntimeInitializersStore::initialize() {
    if (!impl_) {
        return;
    }
    if (impl_->initialized) {
        impl_->result =
            QDResult(QDError::eBadState, "RuntimeInitializersStore already initialized", QD_LOCATION);
        return;
    }
    if (impl_->shutDown) {
        impl_->result =
            QDResult(QDError::eBadState, "RuntimeInitializersStore already shutdown", QD_LOCATION);
        return;
    }
    // One at a time from the front of a copy, so that an initialiser may register another into this
    // pass while the registered ones stay for the next. The copy lives on the heap: an address of a
    // local kept in the store is refused by GCC's dangling-pointer check at -O3.
    const auto pending = std::make_unique<RuntimeInitializersStoreImpl::Initializers>(impl_->initializers);
    impl_->pending = pending.get();
    while (!pending->empty()) {
        auto first = pending->begin();
        const Initializer initializer = first->second;
        pending->erase(first);
        if (initializer == nullptr) {
            continue;
        }
        QDResult result = initializer();
        if (result._isQDResultError()) {
            impl_->result = result;
            break;
        }
    }
    impl_->pending = nullptr;
    impl_->initialized = true;
}

void RuntimeInitializersStore::shutdown() {
    if (!impl_) {
        return;
    }
    // By index: a finaliser may register another, which then runs too.
    for (size_t i = 0; i < impl_->finalizers.size(); ++i) {
        const Finalizer finalizer = impl_->finalizers[i];
        if (finalizer != nullptr) {
            qdReportResultIfError(QDLogLevel::eWarning, finalizer(), QD_LOCATION);
        }
    }
    impl_->finalizers.clear();
    impl_->result = QDError::eNoError;
    impl_->shutDown = true;
}

void RuntimeInitializersStore::rearm() {
    if (!impl_ || !impl_->shutDown) {
        return;
    }
    impl_->shutDown = false;
    impl_->initialized = false;
    impl_->result = QDError::eNoError;
}

QDResult RuntimeInitializersStore::getResult() {
    if (!impl_) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    if (impl_->result._isQDResultError()) {
        return QD_ERROR_RETURNED(impl_->result);
    }
    return impl_->result;
}

}  // namespace qdrt::detail
