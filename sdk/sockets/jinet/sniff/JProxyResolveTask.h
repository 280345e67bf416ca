// One proxy host look-up as a task of the discovery run's director: a literal address is answered
// inside start, a name is looked up on the scheduler's pool. It tells its holder (held weakly: a
// holder gone hears nothing) and then ends without deciding the run. Made by its holder and held by
// shared pointer; scheduler thread of the run only.
#pragma once

#include <memory>

#include "qdrt/strings/QDString.h"
#include "sockets/jinet/sniff/IProxyResolveListener.h"
#include "sockets/jscheduler/JDnsResolveRefHelper.h"
#include "sockets/jscheduler/JParallelTaskBase.h"

namespace sockets::jinet {

class JProxyResolveTask : public jscheduler::JParallelTaskBase,
                          public jscheduler::JDnsResolveRefHelper<JProxyResolveTask>,
                          public std::enable_shared_from_this<JProxyResolveTask> {
public:
    JProxyResolveTask(std::weak_ptr<IProxyResolveListener> holder, const QDString& host);

    void start(jscheduler::IScheduler* scheduler) override;
    // Withdraws the look-up; the holder hears nothing.
    void cancel() override;

    void onDnsQueryResolved(const jscheduler::TIpv4List& ipv4, const jscheduler::TIpv6List& ipv6) override;
    void onDnsQueryFailed(const QDResult& failure) override;

private:
    const std::weak_ptr<IProxyResolveListener> holder_;
    const QDString host_;
    jscheduler::IScheduler* scheduler_ = nullptr;  // not owned; set by start
};

using JProxyResolveTaskPtr = std::shared_ptr<JProxyResolveTask>;

}  // namespace sockets::jinet
