// The address resolver service (408): runs each look-up as a task on its own pool "AddressResolver"
// (0 to 10 workers, idle workers end after 30 s), so that the system resolver never blocks a
// scheduler thread. The pool's workers carry the pool's name, which the system thread name keeps
// whole (15 bytes). Owns the pool; destroying the resolver stops the pool and joins its workers,
// so a look-up still running delays it until the system resolver returns. Its addresses share it,
// so the last reference may go inside a look-up's callback, on a worker of the pool itself: that
// worker, which cannot join itself, ends on its own once the look-up has returned, and the process
// joins it at exit.
#pragma once

#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/QDDynamicThreadPool.h"
#include "qdrt/threads/QDTask.h"
#include "sockets/jinet/address/IAddressResolver.h"

namespace sockets::jinet {

class JAddressResolver : public IAddressResolver {
public:
    // One look-up, on a pool thread: the host's addresses through JDnsUtil, handed to the callback
    // while it exists. The task itself always succeeds; the look-up's failure goes to the callback.
    class ResolverTask : public QDTask {
    public:
        ResolverTask(const QDString& hostName, const std::weak_ptr<IAddressResolverCallback>& callback);

        QDResult run(QDThread* thread) override;

    private:
        const QDString hostName_;
        const std::weak_ptr<IAddressResolverCallback> callback_;  // may be gone by the time it runs
    };

    JAddressResolver();
    JAddressResolver(const JAddressResolver&) = delete;
    JAddressResolver& operator=(const JAddressResolver&) = delete;

    uint32_t getServiceId() const override;
    // Posts a ResolverTask to the pool. When the task cannot be allocated (2004 "Error returned")
    // or the pool refuses it (its failure handed up), the callback hears that inside this call.
    void resolve(const QDString& hostName, const std::weak_ptr<IAddressResolverCallback>& callback) override;

private:
    QDDynamicThreadPool pool_;
};

}  // namespace sockets::jinet
