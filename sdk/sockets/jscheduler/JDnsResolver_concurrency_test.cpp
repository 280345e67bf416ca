/*
 * Runs JDnsResolver against a real JScheduler and its inter-thread pool, with JScriptedResolver
 * supplying the resolver's answers, and checks where and when each answer reaches a
 * RecordingDnsListener. The fixture gives the resolver its listener once. runUntilReported pumps
 * the scheduler, waiting as long as needed per pass, until the listener has the expected number of
 * reports. Tests that expect silence instead wait for the pool's one worker to go idle and then
 * make a single pass that does not wait. Addresses are recorded as text, IPv4 before IPv6, so
 * their order can be compared.
 */
#include "sockets/jscheduler/JDnsResolver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/threads/QDSync.h"
#include "qdrt/threads/testing/QDDynamicThreadPoolTestPeer.h"
#include "qdrt/threads/testing/QDThreadTesting.h"
#include "sockets/jscheduler/JDnsUtil.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/testing/JSchedulerTestPeer.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"

namespace sockets::jscheduler {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Records what it hears, as address texts or the failure.
class RecordingDnsListener : public IDnsQueryListener {
public:
    void onDnsQueryResolved(const TIpv4List& ipv4, const TIpv6List& ipv6) override {
        ++reports;
        for (IPV4 address : ipv4) {
            addresses.emplace_back(JDnsUtil::ipv4ToString(address).c_str());
        }
        for (const IPV6& address : ipv6) {
            addresses.emplace_back(JDnsUtil::ipv6ToString(address).c_str());
        }
    }
    void onDnsQueryFailed(const QDResult& result) override {
        ++reports;
        failure = result;
    }

    int reports = 0;
    std::vector<std::string> addresses;
    QDResult failure{QDError::eNoError};
};

class JDnsResolverConcurrency : public ::testing::Test {
protected:
    JDnsResolverConcurrency() { resolver->setListener(listener); }

    void runUntilReported(int reports) {
        while (listener->reports < reports) {
            scheduler.runOnce(QDSync::kWaitForever);
        }
    }

    // Returns once the pool's one worker is idle again, its look-up and trigger done.
    void waitForIdleWorker() {
        QDDynamicThreadPool* pool = JSchedulerTestPeer::interThreadPool(scheduler);
        ASSERT_NE(pool, nullptr);
        qdWaitUntil([&] { return QDDynamicThreadPoolTestPeer::idleCount(*pool) == 1; });
    }

    JScriptedResolver script;
    JScheduler scheduler;
    std::shared_ptr<RecordingDnsListener> listener = std::make_shared<RecordingDnsListener>();
    std::shared_ptr<JDnsResolver> resolver = std::make_shared<JDnsResolver>();
};

TEST_F(JDnsResolverConcurrency, LiteralAddressesAreAnsweredInsideTheCall) {
    // A literal is reported before resolve returns; the scripted resolver is never called and no
    // pool is created.
    resolver->resolve(QDString("10.1.2.3"), &scheduler);
    EXPECT_EQ(listener->reports, 1);
    resolver->resolve(QDString("2001:db8::5"), &scheduler);
    EXPECT_EQ(listener->reports, 2);

    EXPECT_THAT(listener->addresses, ElementsAre("10.1.2.3", "2001:db8::5"));
    EXPECT_EQ(script.calls(), 0);
    EXPECT_EQ(JSchedulerTestPeer::interThreadPool(scheduler), nullptr);
}

TEST_F(JDnsResolverConcurrency, NameIsResolvedOnThePoolAndReportedOnTheSchedulerThread) {
    script.answer({{AF_INET, "192.0.2.20"}, {AF_INET6, "2001:db8::20"}});

    // Nothing is reported inside resolve; the answer arrives only from a scheduler pass, IPv4
    // first, and the scripted resolver saw the host name.
    resolver->resolve(QDString("host.test"), &scheduler);
    EXPECT_EQ(listener->reports, 0);
    runUntilReported(1);

    EXPECT_THAT(listener->addresses, ElementsAre("192.0.2.20", "2001:db8::20"));
    EXPECT_EQ(script.lastHost(), "host.test");
}

TEST_F(JDnsResolverConcurrency, UnknownHostIsReportedAsAFailure) {
    script.fail(EAI_NONAME);

    // EAI_NONAME maps to eNotFound, and the failure's text begins with the host-filled message.
    resolver->resolve(QDString("nowhere.test"), &scheduler);
    runUntilReported(1);

    EXPECT_EQ(listener->failure.getCode(), QDError::eNotFound);
    EXPECT_THAT(listener->failure.getText(), StartsWith("DNS resolution for \"nowhere.test\" failed at "));
    EXPECT_THAT(listener->addresses, IsEmpty());
}

TEST_F(JDnsResolverConcurrency, CancelledLookUpIsNeverReported) {
    script.answer({{AF_INET, "192.0.2.30"}});
    script.close();
    resolver->resolve(QDString("slow.test"), &scheduler);

    // The look-up is cancelled while the script is closed; after it is opened and the worker
    // idles, a scheduler pass reports nothing, though the resolver was still called once.
    resolver->cancel();
    script.open();
    waitForIdleWorker();
    scheduler.runOnce(0);

    EXPECT_EQ(listener->reports, 0);
    EXPECT_EQ(script.calls(), 1);
}

TEST_F(JDnsResolverConcurrency, NewResolveReplacesThePendingLookUp) {
    script.answer({{AF_INET, "192.0.2.40"}});
    script.close();
    resolver->resolve(QDString("first.test"), &scheduler);

    // The literal resolve cancels the pending name look-up and is reported at once; the name's
    // answer, finished later on the worker, is never reported.
    resolver->resolve(QDString("192.0.2.41"), &scheduler);
    script.open();
    waitForIdleWorker();
    scheduler.runOnce(0);

    EXPECT_EQ(listener->reports, 1);
    EXPECT_THAT(listener->addresses, ElementsAre("192.0.2.41"));
}

TEST_F(JDnsResolverConcurrency, ListenerGoneBeforeTheAnswerHearsNothing) {
    script.answer({{AF_INET, "192.0.2.50"}});
    const std::weak_ptr<RecordingDnsListener> watched = listener;
    resolver->resolve(QDString("late.test"), &scheduler);
    // Dropping the only strong reference leaves the resolver's weak one unable to lock, so the
    // completion tells nobody and nothing keeps the listener alive.
    listener.reset();

    waitForIdleWorker();
    scheduler.runOnce(0);

    EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace sockets::jscheduler
