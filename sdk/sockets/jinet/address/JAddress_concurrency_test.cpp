/*
 * Drives one JAddress from two scheduler threads, T1 and T2, using a scripted system resolver
 * whose gate can hold look-ups. A journal records each answer along with the name of the thread it
 * arrived on. SetUp starts both drivers and teaches the journal their thread names, and TearDown
 * opens a held gate before stopping the drivers. The tests check that concurrent resolves share
 * one look-up on one AddressResolver pool thread yet are each answered on their own scheduler,
 * that a dropped caller hears nothing, that dropping the address fails every waiting caller, and
 * that a later resolve asks again.
 */
#include "sockets/jinet/address/JAddress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qdrt/threads/testing/QDThreadTesting.h"
#include "sockets/jinet/address/JAddressResolver.h"
#include "sockets/jinet/address/testing/JResolveJournal.h"
#include "sockets/jinet/address/testing/JSystemThreadNames.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"
#include "sockets/jscheduler/testing/JTestDriver.h"

namespace sockets::jinet {
namespace {

using jscheduler::IScheduler;
using jscheduler::JScriptedResolver;
using jscheduler::JTestDriver;
using testing::countThreadsNamed;
using ::testing::ElementsAre;
using testing::JJournaledCallback;
using testing::JResolveJournal;
using ::testing::MatchesRegex;
using testing::noThreadNamedLikeWithin;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

class JAddressConcurrency : public ::testing::Test {
protected:
    void SetUp() override {
        // Each driver runs a task on its own thread so the journal can map that thread's id to the
        // driver's name, which every journal line ends with, as in "on T1".
        for (const JTestDriver* driver : {&t1_, &t2_}) {
            driver->start();
            driver->run([this, driver](IScheduler*) {
                journal_.nameThread(std::this_thread::get_id(), driver->name());
            });
        }
    }
    void TearDown() override {
        // A look-up held at the gate would keep the resolver's destruction waiting.
        if (held_) {
            script_.open();
        }
        t1_.stop();
        t2_.stop();
    }

    // Look-ups wait at the script's gate until it opens.
    void holdLookUps() {
        // From here each look-up blocks inside the script until it opens, so several callers can
        // queue behind one look-up.
        script_.close();
        held_ = true;
    }

    // A caller of the address on the driver's thread.
    std::shared_ptr<JJournaledCallback> resolveOn(const JTestDriver& driver, const std::string& name) {
        auto caller = JJournaledCallback::make(name, journal_);
        // The resolve is issued from the driver's thread with that driver's scheduler, which is
        // the thread the journal later reports the answer on.
        driver.run([&](IScheduler* scheduler) { address_->resolve(scheduler, caller); });
        return caller;
    }

    JScriptedResolver script_;
    const std::shared_ptr<JAddressResolver> resolver_ = std::make_shared<JAddressResolver>();
    // No literal IPv4 (0) and no literal IPv6 (empty), so every resolve needs the host-name
    // look-up through resolver_.
    JAddressPtr address_ =
        std::make_shared<JAddress>(resolver_, QDString("Host.Test"), 0, jscheduler::IPV6{});
    JResolveJournal journal_;
    bool held_ = false;
    // Members are destroyed in reverse order, so the drivers go before the journal, address,
    // resolver and script their tasks use.
    JTestDriver t1_{"T1"};
    JTestDriver t2_{"T2"};
};

TEST_F(JAddressConcurrency, OneLookUpOnTheNamedPoolAnswersEachSchedulerOnItsOwnThread) {
    // An earlier test's resolver may have joined its pool threads just now: they may still be listed.
    ASSERT_TRUE(noThreadNamedLikeWithin("AddressResolver"));
    script_.answer({{AF_INET, "192.0.2.10"}, {AF_INET6, "2001:db8::10"}, {AF_INET, "192.0.2.11"}});
    holdLookUps();
    const auto first = resolveOn(t1_, "first");
    const auto second = resolveOn(t2_, "second");
    // Both callers are queued before the gate opens, and a single script call shows that the
    // second caller joined the first look-up instead of starting its own.
    qdWaitUntil([&] { return script_.calls() == 1; });
    EXPECT_EQ(countThreadsNamed("AddressResolver"), 1);
    // Nothing may be answered while the look-up is held at the gate.
    EXPECT_TRUE(journal_.lines().empty());

    script_.open();
    ASSERT_TRUE(first->answered.wait());
    ASSERT_TRUE(second->answered.wait());

    EXPECT_EQ(script_.calls(), 1);
    EXPECT_EQ(script_.lastHost(), "Host.Test");
    EXPECT_THAT(journal_.lines(), UnorderedElementsAre("first: 192.0.2.10 2001:db8::10 on T1",
                                                       "second: 192.0.2.10 2001:db8::10 on T2"));
}

TEST_F(JAddressConcurrency, ANameWithOnlyIpv6AddressesGivesNoIpv4) {
    script_.answer({{AF_INET6, "2001:db8::20"}, {AF_INET6, "2001:db8::21"}});
    const auto caller = resolveOn(t1_, "caller");

    ASSERT_TRUE(caller->answered.wait());
    EXPECT_THAT(journal_.lines(), ElementsAre("caller: 0.0.0.0 2001:db8::20 on T1"));
}

// The probe waits on T1 behind the dropped caller: once it has heard, the dropped caller's
// notifier has run too.
TEST_F(JAddressConcurrency, ACallerGoneBeforeTheAnswerHearsNothingWhileTheOthersAreAnswered) {
    script_.answer({{AF_INET, "192.0.2.30"}});
    holdLookUps();
    auto dropped = resolveOn(t1_, "dropped");
    const auto other = resolveOn(t2_, "other");
    const auto probe = resolveOn(t1_, "probe");
    // The test's only shared pointer to this caller is released while the look-up is still held,
    // before any answer exists.
    dropped.reset();

    script_.open();
    ASSERT_TRUE(other->answered.wait());
    ASSERT_TRUE(probe->answered.wait());

    // The "::" IPv6 part shows that the look-up found no IPv6 address.
    EXPECT_THAT(journal_.lines(),
                UnorderedElementsAre("other: 192.0.2.30 :: on T2", "probe: 192.0.2.30 :: on T1"));
}

TEST_F(JAddressConcurrency, EveryWaitingCallerHearsOfTheAddressGoingAway) {
    script_.answer({{AF_INET, "192.0.2.40"}});
    holdLookUps();
    const auto first = resolveOn(t1_, "first");
    const auto second = resolveOn(t2_, "second");

    // Releasing the address while its look-up is held answers both callers with a failure, code
    // 2014, before the gate ever opens.
    address_.reset();
    ASSERT_TRUE(first->answered.wait());
    ASSERT_TRUE(second->answered.wait());
    // The held look-up is then released and waited out, so it has ended before the journal is
    // checked and the fixture is torn down.
    script_.open();
    script_.answered().wait();

    EXPECT_THAT(journal_.lines(),
                UnorderedElementsAre("first: failed 2014 on T1", "second: failed 2014 on T2"));
    // Each failure text carries exactly one jaddress.cpp location, added when the address fails
    // its waiters.
    for (const auto& caller : {first, second}) {
        EXPECT_THAT(
            caller->failure().getText(),
            MatchesRegex("Address resolution did not complete\n\tError occurred at , jaddress\\.cpp:[0-9]+"));
    }
}

TEST_F(JAddressConcurrency, ALookUpAfterAFinishedOneAsksAgain) {
    script_.answer({{AF_INET, "192.0.2.50"}});
    const auto first = resolveOn(t1_, "first");
    ASSERT_TRUE(first->answered.wait());
    // The first look-up has finished, so the second resolve must start a new one, which the script
    // now fails with EAI_NONAME.
    script_.fail(EAI_NONAME);

    const auto second = resolveOn(t2_, "second");
    ASSERT_TRUE(second->answered.wait());

    EXPECT_EQ(script_.calls(), 2);
    EXPECT_THAT(journal_.lines(), ElementsAre("first: 192.0.2.50 :: on T1", "second: failed 2008 on T2"));
    // The look-up's failure, wrapped by the resolver's task, the address and its notifier.
    const std::string text = second->failure().getText();
    EXPECT_THAT(text, StartsWith("DNS resolution for \"Host.Test\" failed at "));
    EXPECT_THAT(text, MatchesRegex(".*\n\tError occurred at , jaddressresolver\\.cpp:[0-9]+"
                                   "(\n\tError occurred at , jaddress\\.cpp:[0-9]+){2}"));
    // The failed second look-up leaves the first look-up's address, marked <resolved>, in the
    // description.
    EXPECT_STREQ(address_->getDescription().c_str(), "Host.Test(192.0.2.50<resolved>)");
}

}  // namespace
}  // namespace sockets::jinet
