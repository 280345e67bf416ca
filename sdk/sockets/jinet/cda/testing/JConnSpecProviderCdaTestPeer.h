// Test access to a CDA provider: the process's thread counter, and the tasks of the clients it keeps
// waiting or signalled. For test programs only.
#pragma once

#include <cstdint>
#include <memory>

#include "qdrt/threads/QDMutexLock.h"
#include "sockets/jinet/cda/JConnSpecProviderCda.h"

namespace sockets::jinet {

class JConnSpecProviderCdaTestPeer {
public:
    // The next provider made gets the thread "cda<count + 1>". Set while no provider is being made.
    static void setProviderCount(uint32_t count) { JConnSpecProviderCda::providerCount_.store(count); }

    // The first task the provider keeps for listener, waiting or signalled; empty when none.
    static std::weak_ptr<jscheduler::ISchedulerTask> taskOf(JConnSpecProviderCda& provider,
                                                            const IConnectionSpecListener* listener) {
        QDMutexLock lock(provider.mutex_);
        for (const auto* list : {&provider.pending_, &provider.signalled_}) {
            for (const auto& task : *list) {
                if (task->getListenerIdentity() == listener) {
                    return task;
                }
            }
        }
        return {};
    }
    // How many client tasks the provider keeps, waiting and signalled.
    static size_t taskCount(JConnSpecProviderCda& provider) {
        QDMutexLock lock(provider.mutex_);
        return provider.pending_.size() + provider.signalled_.size();
    }
};

}  // namespace sockets::jinet
