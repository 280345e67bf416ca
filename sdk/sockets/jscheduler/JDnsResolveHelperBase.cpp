#include "sockets/jscheduler/JDnsResolveHelperBase.h"

#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"
#include "sockets/jscheduler/IScheduler.h"
#include "sockets/jscheduler/JDnsUtil.h"

namespace sockets::jscheduler {

void JDnsResolveHelperBase::resolve(const QDString& host, IScheduler* scheduler) {
    QD_REQUIRE(scheduler != nullptr);
    // Runs before the literal checks too, so a literal host also withdraws an earlier host's
    // pending look-up.
    cancel(scheduler);
    IPV4 ipv4 = 0;
    if (JDnsUtil::parseIpv4Address(host, ipv4).getCode() == QDError::eNoError) {
        onDnsQueryResolved(TIpv4List{ipv4}, TIpv6List{});
        return;
    }
    IPV6 ipv6{};
    if (JDnsUtil::parseIpv6Address(host, ipv6).getCode() == QDError::eNoError) {
        onDnsQueryResolved(TIpv4List{}, TIpv6List{ipv6});
        return;
    }
    // Kept until the owner's handler calls reset or cancel moves it out, so a later cancel can
    // still reach it.
    pendingQuery_ = createQuery();
    pendingQuery_->setHostName(host);
    scheduler->runInterThreadTask(pendingQuery_);
}

void JDnsResolveHelperBase::cancel(IScheduler* scheduler) {
    if (pendingQuery_ == nullptr) {
        return;
    }
    // Moved out first, so pendingQuery_ is already empty while the task is cleared and withdrawn.
    const std::shared_ptr<JDnsQueryRefTask> query = std::move(pendingQuery_);
    query->clearListener();
    scheduler->cancelInterThreadTask(query);
}

}  // namespace sockets::jscheduler
