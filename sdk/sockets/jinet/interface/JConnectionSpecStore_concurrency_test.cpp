// The store's deliveries across threads: discovery stores on its own driver thread while clients
// wait on theirs, each served on its own thread; withdrawals and released clients in the window
// between a store and the client's next pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/interface/JConnectionSpecStore.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/testing/JRecordingSpecStoreClient.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jscheduler/testing/JTestDriver.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace sockets::jinet {
namespace {

using jscheduler::IScheduler;
using jscheduler::JTestDriver;
using jscheduler::JTestSignal;
using testing::JRecordingSpecStoreClient;
using testing::JSpecDeliveries;

// Each call makes a new spec object, so two stores in one test never share an instance and a
// delivered copy can be told apart from the stored one.
JConnectionSpecPtr directSpec(uint32_t protocol, uint16_t port) {
    auto spec = std::make_shared<JConnectionSpec>();
    spec->type = eConnectionDirect;
    spec->protocol = protocol;
    spec->port = port;
    spec->source = eSourceCda;
    return spec;
}

// Three driver threads serve the fixture: cda_ stands for discovery and makes every store, while
// clientA_ and clientB_ are the clients' scheduler threads. All tests share one store over
// temporary settings.
class SpecStoreConcurrency : public ::testing::Test {
protected:
    void SetUp() override {
        // Before the drivers log: capturing changes the logger's repeat handling for every thread.
        ASSERT_TRUE(log_.attach());
        // The store is configured before any driver starts, so its writer thread runs and the
        // legacy migration is done before a client can call in.
        store_->setConfig(config_.get());
        for (const JTestDriver* driver : {&cda_, &clientA_, &clientB_}) {
            driver->start();
        }
    }
    void TearDown() override {
        // The drivers stop before the log capture is detached, so no driver thread logs into a
        // capture that is going away.
        for (const JTestDriver* driver : {&cda_, &clientA_, &clientB_}) {
            driver->stop();
        }
        log_.detach();
    }

    // The store records a delivery with the thread it ran on, and this id is what the tests
    // compare it with. The tests read results right after run returns, so run waits for its body
    // and id is set when it is read.
    static std::thread::id threadOf(const JTestDriver& driver) {
        std::thread::id id;
        driver.run([&](IScheduler*) { id = std::this_thread::get_id(); });
        return id;
    }
    // The client waits on driver for protocol.
    void acquire(const JTestDriver& driver, const std::shared_ptr<JRecordingSpecStoreClient>& client,
                 const IJInetProtocolAttributesPtr& protocol) {
        // acquireSpec runs on the driver's own thread, as the store requires, so any delivery,
        // cached or later, lands on that driver.
        driver.run([&](IScheduler* scheduler) { store_->acquireSpec(scheduler, protocol, client); });
    }
    void store(const JConnectionSpecPtr& spec) {
        // Stores always run on cda_, never on a client's thread, so every delivery that is not
        // cached has to cross threads.
        cda_.run([&](IScheduler*) { store_->storeSpec(spec); });
    }
    // Runs body on driver while the store stores connection spec, before the driver's next pass: body waits
    // until the connection spec is stored.
    void storeDuring(const JTestDriver& driver, const JConnectionSpecPtr& spec,
                     const std::function<void()>& body) {
        // The blocker holds the driver inside one pass. The pass signals entered and then sleeps
        // on stored, so the store on cda_ hands out its spec while the tasks it schedules for this
        // driver cannot run yet. body then runs in the same pass, before those tasks do.
        const auto entered = std::make_shared<JTestSignal>();
        const auto stored = std::make_shared<JTestSignal>();
        std::thread blocker([&] {
            driver.run([&](IScheduler*) {
                entered->set();
                stored->wait();
                body();
            });
        });
        // The store is made only once the driver is inside the blocked pass; otherwise it could
        // land before the window and be delivered early.
        entered->wait();
        store(spec);
        stored->set();
        blocker.join();
    }

    QDLogCapture log_;
    testing::JTempSettings settings_;
    const std::shared_ptr<JInetConfig> config_ = testing::JTempSettings::config();
    const JConnectionSpecStorePtr store_ = std::make_shared<JConnectionSpecStore>();
    const IJInetProtocolAttributesPtr https_ = testing::httpsProtocol();
    const IJInetProtocolAttributesPtr jedi_ = testing::jediProtocol();
    const JTestDriver cda_{"cda1"};
    const JTestDriver clientA_{"clientA"};
    const JTestDriver clientB_{"clientB"};
};

TEST_F(SpecStoreConcurrency, ACachedSpecReachesTheClientBeforeAcquireReturns) {
    store(directSpec(eProtocolHttps, 443));
    const auto client = std::make_shared<JRecordingSpecStoreClient>();
    // Both counts start at values the run must overwrite, so a body that never ran fails the
    // checks.
    size_t before = 1;
    size_t after = 0;
    clientA_.run([&](IScheduler* scheduler) {
        before = client->deliveries->count();
        store_->acquireSpec(scheduler, https_, client);
        after = client->deliveries->count();
    });
    EXPECT_EQ(before, 0u);
    ASSERT_EQ(after, 1u);
    EXPECT_EQ(client->deliveries->all()[0].thread, threadOf(clientA_));
    EXPECT_EQ(client->deliveries->all()[0].spec->port, 443u);

    // Nothing was left waiting: a later connection spec is not delivered again.
    store(directSpec(eProtocolHttps, 8443));
    // An empty pass gives any task wrongly left waiting for the 8443 store a chance to run before
    // the count is checked.
    clientA_.run([](IScheduler*) {});
    EXPECT_EQ(client->deliveries->count(), 1u);
}

TEST_F(SpecStoreConcurrency, AStoreServesOnlyItsProtocolEachClientOnItsThread) {
    const auto first = std::make_shared<JRecordingSpecStoreClient>();
    const auto second = std::make_shared<JRecordingSpecStoreClient>();
    const auto other = std::make_shared<JRecordingSpecStoreClient>();
    acquire(clientA_, first, https_);
    acquire(clientB_, second, https_);
    acquire(clientB_, other, jedi_);
    // Clearing the log keeps only the store's own messages for the check below.
    log_.clear();

    store(directSpec(eProtocolHttps, 443));

    // Every waiting client is counted, whatever its protocol.
    const std::vector<std::string> messages = log_.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Store spec for protocol 3, 3 clients waiting"),
              messages.end());

    ASSERT_TRUE(first->deliveries->waitFor(1));
    ASSERT_TRUE(second->deliveries->waitFor(1));
    // This pass lets anything still queued on clientB_ run, so the zero count for the jedi client
    // below is final.
    clientB_.run([](IScheduler*) {});
    EXPECT_EQ(first->deliveries->all()[0].thread, threadOf(clientA_));
    EXPECT_EQ(second->deliveries->all()[0].thread, threadOf(clientB_));
    EXPECT_EQ(first->deliveries->all()[0].spec->protocol, 3u);
    // Each client gets its own copy, never one shared object.
    EXPECT_NE(first->deliveries->all()[0].spec, second->deliveries->all()[0].spec);
    EXPECT_EQ(other->deliveries->count(), 0u);

    store(directSpec(eProtocolJedi, 5061));
    ASSERT_TRUE(other->deliveries->waitFor(1));
    EXPECT_EQ(other->deliveries->all()[0].thread, threadOf(clientB_));
    EXPECT_EQ(other->deliveries->all()[0].spec->port, 5061u);
    // The https task of first was used up by its delivery, so the jedi store does not reach it.
    EXPECT_EQ(first->deliveries->count(), 1u);
}

TEST_F(SpecStoreConcurrency, ACancelWithdrawsOnlyItsProtocolAndClient) {
    const auto cancelling = std::make_shared<JRecordingSpecStoreClient>();
    const auto witness = std::make_shared<JRecordingSpecStoreClient>();
    acquire(clientA_, cancelling, https_);
    acquire(clientA_, cancelling, jedi_);
    acquire(clientA_, witness, https_);
    // The cancel names only https and cancelling, so cancelling's jedi task and witness's https
    // task keep waiting.
    clientA_.run([&](IScheduler*) { store_->cancelAcquisition(https_, cancelling.get()); });

    store(directSpec(eProtocolHttps, 443));
    store(directSpec(eProtocolJedi, 5061));

    ASSERT_TRUE(witness->deliveries->waitFor(1));
    ASSERT_TRUE(cancelling->deliveries->waitFor(1));
    // By this pass a wrongly kept https task of cancelling would have run, so the single count
    // means only the jedi spec (protocol 1) arrived.
    clientA_.run([](IScheduler*) {});
    ASSERT_EQ(cancelling->deliveries->count(), 1u);
    EXPECT_EQ(cancelling->deliveries->all()[0].spec->protocol, 1u);
}

// Between the store and the client's next pass: one client cancels, another is released. Neither
// is called; a third client, waiting alike, shows that the pass ran.
TEST_F(SpecStoreConcurrency, NoCallAfterACancelOrAReleaseInTheWindow) {
    const auto cancelling = std::make_shared<JRecordingSpecStoreClient>();
    auto released = std::make_shared<JRecordingSpecStoreClient>();
    // The delivery record is held apart from the client, so it can still be counted after the
    // client is released.
    const std::shared_ptr<JSpecDeliveries> releasedDeliveries = released->deliveries;
    // The weak watch shows whether the client object was really destroyed, meaning nothing in the
    // store or its tasks kept it alive.
    const std::weak_ptr<JRecordingSpecStoreClient> releasedWatch = released;
    const auto witness = std::make_shared<JRecordingSpecStoreClient>();
    acquire(clientA_, cancelling, https_);
    acquire(clientA_, released, https_);
    acquire(clientA_, witness, https_);

    storeDuring(clientA_, directSpec(eProtocolHttps, 443), [&] {
        store_->cancelAcquisition(https_, cancelling.get());
        released.reset();
    });

    // The witness waits in the same way, so its delivery shows that the pass where the other two
    // would have been called has run.
    ASSERT_TRUE(witness->deliveries->waitFor(1));
    clientA_.run([](IScheduler*) {});
    EXPECT_TRUE(releasedWatch.expired());
    EXPECT_EQ(cancelling->deliveries->count(), 0u);
    EXPECT_EQ(releasedDeliveries->count(), 0u);
}

// A task handed the first connection spec delivers it although a second store replaced the cache meanwhile.
TEST_F(SpecStoreConcurrency, ASignalledTaskDeliversTheFirstSpecAfterASecondStore) {
    const auto client = std::make_shared<JRecordingSpecStoreClient>();
    acquire(clientA_, client, https_);

    // The first store's task already holds port 443. The second store hands specs only to tasks
    // that have none yet, so it replaces the cache and the last-good entry but not the task's
    // spec.
    storeDuring(clientA_, directSpec(eProtocolHttps, 443),
                [&] { cda_.run([&](IScheduler*) { store_->storeSpec(directSpec(eProtocolHttps, 8443)); }); });

    ASSERT_TRUE(client->deliveries->waitFor(1));
    clientA_.run([](IScheduler*) {});
    ASSERT_EQ(client->deliveries->count(), 1u);
    EXPECT_EQ(client->deliveries->all()[0].spec->port, 443u);
    // The cache and the last-good entry both follow the newer store, while the delivery kept the
    // older one.
    JConnectionSpecPtr cached;
    ASSERT_TRUE(store_->getCachedSpec(eProtocolHttps, cached));
    EXPECT_EQ(cached->port, 8443u);
    JPersistSpec lastGood;
    ASSERT_TRUE(store_->readLastGoodSpec(eProtocolHttps, lastGood));
    EXPECT_EQ(lastGood.port, 8443u);
}

}  // namespace
}  // namespace sockets::jinet
