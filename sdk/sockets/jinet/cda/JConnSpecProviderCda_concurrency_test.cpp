// The CDA provider on real threads: its detection thread runs real detection against openssl
// s_server on loopback, clients ask from scheduler threads of their own. A run is held, where a test
// needs it held, by a gate task on the detection thread or by a link monitor without a link. Targets
// are literal addresses without host names, so a published spec connects by address unless a
// reacquire raises its by-name flag, and the server's certificate is one below the service domain.
#include "sockets/jinet/cda/JConnSpecProviderCda.h"

#include <gtest/gtest.h>
#include <netdb.h>
#include <openssl/err.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/cda/JConnSpecProviderCreatorT.h"
#include "sockets/jinet/cda/testing/JCdaRunRig.h"
#include "sockets/jinet/cda/testing/JConnSpecProviderCdaTestPeer.h"
#include "sockets/jinet/cda/testing/JRecordingSpecClient.h"
#include "sockets/jinet/connect/JPersistSpec.h"
#include "sockets/jinet/connect/testing/JTlsPlan.h"
#include "sockets/jinet/interface/JConnectionSpecStore.h"
#include "sockets/jinet/interface/JInetPersistentRegistryStorage.h"
#include "sockets/jinet/interface/testing/JFakeLinkMonitor.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jinet/protocol/JInetProtocolHttps.h"
#include "sockets/jinet/sniff/testing/JNoMachineProxies.h"
#include "sockets/jscheduler/testing/JDriverTesting.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"
#include "sockets/jscheduler/testing/JTestDriver.h"
#include "sockets/jscheduler/testing/JTestSignals.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "tests/support/OpensslTlsServer.h"
#include "tests/support/TestCertificates.h"

namespace sockets::jinet {
namespace {

using jscheduler::IScheduler;
using jscheduler::JSignalTask;
using jscheduler::JTestDriver;
using jscheduler::JTestSignal;
using testing::JRecordingSpecClient;

// 127.0.0.1 and 127.0.0.3 in network order.
constexpr jscheduler::IPV4 kLoopback1 = 0x0100007F;
constexpr jscheduler::IPV4 kLoopback3 = 0x0300007F;

// Counts the specs the store is given.
class StoreCounter : public ISpecStoreListener {
public:
    void specStored(const JConnectionSpecPtr& /*spec*/) override { ++stored; }
    std::atomic<int> stored{0};
};

class JConnSpecProviderCdaConcurrencyTest : public ::testing::Test {
protected:
    void SetUp() override {
        linksec::testing::trustTestRootInSystemStore();
        (void)kelcrypto::openssl::LibraryMgr::getInstance();
        ASSERT_EQ(testing::installTlsServices(instance_, config_).getCode(), 2000u);
        ASSERT_EQ(config_->setPersistentStorage(std::make_shared<JInetPersistentRegistryStorage>()).getCode(),
                  2000u);
        ASSERT_EQ(config_->setProductConfig(testing::JTempSettings::product(1)).getCode(), 2000u);
        store_->setConfig(config_.get());
        store_->setListener(&stored_);
        resolver_.answer({{AF_INET, "127.0.0.1"}});
        ASSERT_TRUE(server_.start(testing::JCdaRunRig::serviceLeaf(),
                                  {qdtest::TestCertificateSet::instance().intermediate.get()},
                                  {"-tls1_2", "-www"}))
            << server_.process().output();
        target_ = addressAt(kLoopback1);
        clientA_.start();
        clientB_.start();
        ASSERT_TRUE(log_.attach());
    }
    void TearDown() override {
        if (provider_ != nullptr) {
            provider_->stop();
            provider_.reset();
        }
        clientA_.stop();
        clientB_.stop();
        store_->setListener(nullptr);
        log_.detach();
        ERR_clear_error();
    }

    // A new address object for ipv4, without a host name.
    JAddressPtr addressAt(jscheduler::IPV4 ipv4) const {
        return std::make_shared<JAddress>(config_->getAddressResolver(), QDString(), ipv4,
                                          jscheduler::IPV6{});
    }

    // A provider for HTTPS on the server's port and the target, set up as the broker does and
    // started, with its detection thread held by a gate task when asked. The gate is queued before the
    // thread starts, so it holds the thread ahead of the start-up's kick: no run begins, let alone
    // ends, before the test has made its requests, however late the test's thread comes to make them.
    std::shared_ptr<JTestSignal> startProvider(bool gated) {
        EXPECT_EQ(JConnSpecProviderCda::create(std::make_shared<JInetProtocolHttps>(), provider_).getCode(),
                  2000u);
        provider_->setConfig(config_.get());
        provider_->setSpecStore(store_.get());
        provider_->setAuthProvider(nullptr);
        provider_->setPorts({server_.port()});
        provider_->addTargetAddresses({target_});
        const std::shared_ptr<JTestSignal> gate =
            gated ? queueGate(std::make_shared<JTestSignal>()) : nullptr;
        provider_->start();
        return gate;
    }
    // Queues a task that holds the detection thread until the returned signal is set; held is set
    // once the thread is held.
    std::shared_ptr<JTestSignal> queueGate(const std::shared_ptr<JTestSignal>& held) {
        auto gate = std::make_shared<JTestSignal>();
        EXPECT_EQ(provider_
                      ->injectTask(JSignalTask::make([gate, held](IScheduler*) {
                                       held->set();
                                       gate->wait();
                                   }),
                                   false)
                      .getCode(),
                  2000u);
        return gate;
    }
    // Holds the running detection thread until the signal is set. Returns once the thread is held, so
    // that everything queued before has run and logged.
    std::shared_ptr<JTestSignal> closeGate() {
        const auto held = std::make_shared<JTestSignal>();
        auto gate = queueGate(held);
        EXPECT_TRUE(held->wait());
        return gate;
    }
    // Returns once the detection thread has run what was queued on it before.
    void flushProvider() {
        ASSERT_TRUE(jscheduler::runOnDriver(*provider_, [](IScheduler*) {}));
    }

    // The client on the driver's thread asks the provider.
    void acquire(JTestDriver& client, const std::shared_ptr<JRecordingSpecClient>& listener) {
        client.run([&](IScheduler* scheduler) { provider_->acquireSpec(scheduler, listener); });
    }
    void reacquire(JTestDriver& client, const std::shared_ptr<JRecordingSpecClient>& listener,
                   const JAddressPtr& address, bool possibleResolveFailure) {
        client.run([&](IScheduler* scheduler) {
            provider_->reacquireSpec(address, possibleResolveFailure, scheduler, listener);
        });
    }
    // Returns once the client's scheduler has run every task signalled before: a whole triggered
    // phase lies between the timed phase of the next pass and that pass's immediate phase.
    static void settle(JTestDriver& client) {
        const auto settled = std::make_shared<JTestSignal>();
        client.run([settled](IScheduler* scheduler) {
            scheduler->scheduleTask(
                JSignalTask::make([settled](IScheduler* next) {
                    next->postTask(JSignalTask::make([settled](IScheduler*) { settled->set(); }));
                }),
                0);
        });
        ASSERT_TRUE(settled->wait());
    }
    static std::thread::id threadOf(JTestDriver& client) {
        std::thread::id id;
        client.run([&](IScheduler*) { id = std::this_thread::get_id(); });
        return id;
    }

    // Starts the provider and has it publish for a first client on client A (by the start-up when a
    // last good spec is persisted, else by a FULL CDA): the connection spec it was given. The client's
    // request reaches the detection thread while that run is under way, so nothing is left to run afterwards.
    JConnectionSpecPtr publishFirst() {
        const auto gate = startProvider(true);
        const auto first = std::make_shared<JRecordingSpecClient>();
        acquire(clientA_, first);
        gate->set();
        EXPECT_TRUE(first->deliveries->waitFor(1));
        const auto delivered = first->deliveries->all();
        return delivered.empty() ? nullptr : delivered.front().spec;
    }

    // How many logged messages begin with text.
    int logged(const std::string& text) const {
        const std::vector<std::string> messages = log_.messages();
        return static_cast<int>(
            std::count_if(messages.begin(), messages.end(),
                          [&](const std::string& message) { return message.rfind(text, 0) == 0; }));
    }

    jscheduler::JScriptedResolver resolver_;
    testing::JNoMachineProxies noMachineProxies_;
    testing::JTempSettings settings_;
    JInetInstance instance_;
    std::shared_ptr<JInetConfig> config_;
    JConnectionSpecStorePtr store_ = std::make_shared<JConnectionSpecStore>();
    StoreCounter stored_;
    qdtest::OpensslTlsServer server_;
    JAddressPtr target_;
    JTestDriver clientA_{"client-a"};
    JTestDriver clientB_{"client-b"};
    JConnSpecProviderCdaPtr provider_;
    QDLogCapture log_;
};

TEST_F(JConnSpecProviderCdaConcurrencyTest, TwoClientsOfOneFullCdaHearOnceEachOnTheirOwnThreads) {
    const auto gate = startProvider(true);
    const auto first = std::make_shared<JRecordingSpecClient>();
    const auto second = std::make_shared<JRecordingSpecClient>();
    acquire(clientA_, first);
    // Registered twice, heard once.
    acquire(clientA_, first);
    acquire(clientB_, second);
    gate->set();

    ASSERT_TRUE(first->deliveries->waitFor(1));
    ASSERT_TRUE(second->deliveries->waitFor(1));
    settle(clientA_);
    settle(clientB_);
    const auto heardFirst = first->deliveries->all();
    const auto heardSecond = second->deliveries->all();
    ASSERT_EQ(heardFirst.size(), 1u);
    ASSERT_EQ(heardSecond.size(), 1u);
    EXPECT_EQ(heardFirst[0].thread, threadOf(clientA_));
    EXPECT_EQ(heardSecond[0].thread, threadOf(clientB_));
    EXPECT_EQ(heardFirst[0].spec, heardSecond[0].spec);
    // Direct in TLS, the port not being 443.
    EXPECT_EQ(heardFirst[0].spec->type, static_cast<uint32_t>(eConnectionSsl));
    EXPECT_EQ(heardFirst[0].spec->port, server_.port());
    EXPECT_EQ(stored_.stored.load(), 1);
    EXPECT_EQ(logged("Started FULL CDA"), 1);
    EXPECT_EQ(JConnSpecProviderCdaTestPeer::taskCount(*provider_), 0u);
}

TEST_F(JConnSpecProviderCdaConcurrencyTest, APublishedSpecIsAnsweredInsideTheCallAndStartsNoRun) {
    const JConnectionSpecPtr published = publishFirst();
    ASSERT_NE(published, nullptr);
    flushProvider();
    log_.clear();

    const auto client = std::make_shared<JRecordingSpecClient>();
    size_t heardInside = 0;
    clientB_.run([&](IScheduler* scheduler) {
        provider_->acquireSpec(scheduler, client);
        heardInside = client->deliveries->count();
    });
    EXPECT_EQ(heardInside, 1u);
    EXPECT_EQ(client->deliveries->all()[0].spec, published);
    EXPECT_EQ(client->deliveries->all()[0].thread, threadOf(clientB_));
    flushProvider();
    EXPECT_EQ(logged("JConnSpecProviderCda: CDA requested"), 0);
    EXPECT_EQ(JConnSpecProviderCdaTestPeer::taskCount(*provider_), 0u);
}

TEST_F(JConnSpecProviderCdaConcurrencyTest, AClientThatCancelsBeforeThePublicationHearsNothing) {
    const auto gate = startProvider(true);
    const auto cancelled = std::make_shared<JRecordingSpecClient>();
    std::weak_ptr<jscheduler::ISchedulerTask> task;
    clientA_.run([&](IScheduler* scheduler) {
        provider_->acquireSpec(scheduler, cancelled);
        task = JConnSpecProviderCdaTestPeer::taskOf(*provider_, cancelled.get());
        provider_->cancelAcquire(scheduler, cancelled.get());
    });
    // Neither the provider nor the client's scheduler holds it any more.
    EXPECT_TRUE(task.expired());

    const auto waiting = std::make_shared<JRecordingSpecClient>();
    acquire(clientB_, waiting);
    gate->set();
    ASSERT_TRUE(waiting->deliveries->waitFor(1));
    settle(clientA_);
    EXPECT_EQ(cancelled->deliveries->count(), 0u);
}

TEST_F(JConnSpecProviderCdaConcurrencyTest, AReacquireForThePublishedAddressIsAnsweredAtOnce) {
    const JConnectionSpecPtr published = publishFirst();
    ASSERT_NE(published, nullptr);
    flushProvider();

    const auto client = std::make_shared<JRecordingSpecClient>();
    size_t heardInside = 0;
    clientB_.run([&](IScheduler* scheduler) {
        provider_->reacquireSpec(target_, true, scheduler, client);
        heardInside = client->deliveries->count();
    });
    EXPECT_EQ(heardInside, 1u);
    EXPECT_EQ(client->deliveries->all()[0].spec, published);
    flushProvider();
    EXPECT_EQ(logged("JConnSpecProviderCda: CDA verify requested"), 0);
}

TEST_F(JConnSpecProviderCdaConcurrencyTest, AReacquireForAnotherAddressVerifiesACopyOfThePublishedSpec) {
    const JConnectionSpecPtr published = publishFirst();
    ASSERT_NE(published, nullptr);
    ASSERT_FALSE(published->resolveByName);
    for (const bool possibleResolveFailure : {false, true}) {
        SCOPED_TRACE(possibleResolveFailure ? "possible resolve failure" : "authentication failure");
        flushProvider();
        log_.clear();
        // The same server under another address object: the spec is verified for it, not reused.
        const JAddressPtr other = addressAt(kLoopback1);
        const auto client = std::make_shared<JRecordingSpecClient>();
        reacquire(clientB_, client, other, possibleResolveFailure);
        ASSERT_TRUE(client->deliveries->waitFor(1));
        const JConnectionSpecPtr verified = client->deliveries->all()[0].spec;
        EXPECT_NE(verified, published);
        EXPECT_EQ(verified->resolveByName, possibleResolveFailure);
        EXPECT_EQ(verified->type, published->type);
        EXPECT_EQ(verified->port, published->port);
        EXPECT_EQ(verified->protocol, published->protocol);
        EXPECT_EQ(client->deliveries->all()[0].thread, threadOf(clientB_));
        EXPECT_EQ(logged("Started CDA Verify"), 1);
        EXPECT_EQ(logged("Started FULL CDA"), 0);

        // Published for that address now.
        const auto again = std::make_shared<JRecordingSpecClient>();
        reacquire(clientA_, again, other, false);
        EXPECT_EQ(again->deliveries->count(), 1u);
    }
    EXPECT_EQ(stored_.stored.load(), 3);
}

TEST_F(JConnSpecProviderCdaConcurrencyTest, ASecondReacquireDuringAVerifyStartsNoSecondOne) {
    ASSERT_NE(publishFirst(), nullptr);
    const auto gate = closeGate();
    log_.clear();
    const auto first = std::make_shared<JRecordingSpecClient>();
    const auto second = std::make_shared<JRecordingSpecClient>();
    reacquire(clientA_, first, addressAt(kLoopback1), false);
    reacquire(clientB_, second, addressAt(kLoopback1), false);
    gate->set();

    ASSERT_TRUE(first->deliveries->waitFor(1));
    ASSERT_TRUE(second->deliveries->waitFor(1));
    EXPECT_EQ(first->deliveries->all()[0].spec, second->deliveries->all()[0].spec);
    EXPECT_EQ(logged("Started CDA Verify"), 1);
    EXPECT_EQ(stored_.stored.load(), 2);
}

// A run under way decides itself what comes next: a request for a FULL CDA during a start-up changes
// nothing; during a verify it prepares one, run only when the verify fails. Either way nothing is
// left behind that would keep the next request from starting one.
TEST_F(JConnSpecProviderCdaConcurrencyTest, ARequestedFullCdaWaitsForTheRunUnderWay) {
    const struct Case {
        const char* name;
        bool persisted;        // a last-good spec for the start-up to try
        bool verifyElsewhere;  // a reacquire for an address whose server refuses the handshake
        int fullRuns;          // FULL CDAs started after the request
    } cases[] = {
        {"during a start-up that publishes", true, false, 0},
        {"during a verify that succeeds", false, false, 0},
        {"during a verify that fails", false, true, 1},
    };
    // Asks for a client certificate, which the verify has none of: it fails once the handshake ran.
    qdtest::OpensslTlsServer refusing;
    ASSERT_TRUE(refusing.start(testing::JCdaRunRig::serviceLeaf(),
                               {qdtest::TestCertificateSet::instance().intermediate.get()},
                               {"-tls1_2", "-Verify", "1"}, "127.0.0.3:" + std::to_string(server_.port())))
        << refusing.process().output();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.persisted) {
            auto spec = std::make_shared<JConnectionSpec>();
            spec->type = eConnectionSsl;
            spec->protocol = eProtocolHttps;
            spec->port = server_.port();
            store_->writeLastGoodSpec(JPersistSpec(*spec));
        }
        const auto client = std::make_shared<JRecordingSpecClient>();
        if (c.persisted) {
            // The start-up is kicked once the gate opens, ahead of the requests made meanwhile.
            const auto gate = startProvider(true);
            provider_->requestCda();
            acquire(clientA_, client);
            gate->set();
        } else {
            ASSERT_NE(publishFirst(), nullptr);
            const auto gate = closeGate();
            log_.clear();
            reacquire(clientA_, client, addressAt(c.verifyElsewhere ? kLoopback3 : kLoopback1), false);
            provider_->requestCda();
            gate->set();
        }
        ASSERT_TRUE(client->deliveries->waitFor(1));
        flushProvider();
        EXPECT_EQ(logged("Started FULL CDA"), c.fullRuns);
        provider_->requestCda();
        flushProvider();
        EXPECT_EQ(logged("Started FULL CDA"), c.fullRuns + 1);
        provider_->stop();
        provider_.reset();
        log_.clear();
    }
}

TEST_F(JConnSpecProviderCdaConcurrencyTest, ALostLinkStopsTheRunWhileThePublishedSpecIsStillHandedOut) {
    const auto monitor = std::make_shared<testing::JFakeLinkMonitor>();
    monitor->connected = true;
    ASSERT_EQ(config_->setLinkMonitor(monitor).getCode(), 2000u);
    const JConnectionSpecPtr published = publishFirst();
    ASSERT_NE(published, nullptr);
    const auto gate = closeGate();
    log_.clear();
    // A verify under way and a FULL CDA prepared behind it.
    const auto waiting = std::make_shared<JRecordingSpecClient>();
    reacquire(clientA_, waiting, addressAt(kLoopback1), false);
    provider_->requestCda();
    monitor->notifyConnectionLost();
    gate->set();
    flushProvider();

    EXPECT_EQ(logged("Stop CDA since link-level connection was lost"), 1);
    const auto client = std::make_shared<JRecordingSpecClient>();
    acquire(clientB_, client);
    EXPECT_EQ(client->deliveries->count(), 1u);
    EXPECT_EQ(client->deliveries->all()[0].spec, published);
    flushProvider();
    EXPECT_EQ(logged("Started FULL CDA"), 0);
    EXPECT_EQ(waiting->deliveries->count(), 0u);
    EXPECT_EQ(stored_.stored.load(), 1);
}

TEST_F(JConnSpecProviderCdaConcurrencyTest, WithoutALinkNoRunStartsUntilTheLinkComesUp) {
    const auto monitor = std::make_shared<testing::JFakeLinkMonitor>();
    ASSERT_EQ(config_->setLinkMonitor(monitor).getCode(), 2000u);
    startProvider(false);
    const auto first = std::make_shared<JRecordingSpecClient>();
    acquire(clientA_, first);
    flushProvider();
    EXPECT_EQ(logged("Startup CDA not started due to lack of link-level connection"), 1);
    EXPECT_EQ(logged("CDA not started due to lack of link-level connection"), 1);

    monitor->connected = true;
    monitor->notifyConnectionEstablished(1);
    ASSERT_TRUE(first->deliveries->waitFor(1));
    EXPECT_EQ(logged("Start CDA since link-level connection was established"), 1);
    EXPECT_EQ(logged("Started FULL CDA"), 1);

    monitor->connected = false;
    const auto second = std::make_shared<JRecordingSpecClient>();
    reacquire(clientB_, second, addressAt(kLoopback1), false);
    flushProvider();
    EXPECT_EQ(logged("Verify CDA not started due to lack of link-level connection"), 1);
    EXPECT_EQ(logged("Started CDA Verify"), 0);
    EXPECT_EQ(second->deliveries->count(), 0u);
}

TEST_F(JConnSpecProviderCdaConcurrencyTest, AClientReleasedWhileItsTaskIsSignalledIsNotCalled) {
    const auto gate = startProvider(true);
    auto released = std::make_shared<JRecordingSpecClient>();
    const auto deliveries = released->deliveries;
    const auto witness = std::make_shared<JRecordingSpecClient>();
    acquire(clientA_, released);
    acquire(clientB_, witness);
    // Client A's thread is held while the publication signals its task.
    const auto clientGate = std::make_shared<JTestSignal>();
    ASSERT_EQ(clientA_.thread()
                  .injectTask(JSignalTask::make([clientGate](IScheduler*) { clientGate->wait(); }), false)
                  .getCode(),
              2000u);
    gate->set();
    ASSERT_TRUE(witness->deliveries->waitFor(1));
    released.reset();
    clientGate->set();

    settle(clientA_);
    EXPECT_EQ(deliveries->count(), 0u);
    EXPECT_EQ(JConnSpecProviderCdaTestPeer::taskCount(*provider_), 0u);
}

TEST_F(JConnSpecProviderCdaConcurrencyTest, StopOnTheDetectionThreadOnlyRequestsTheEnd) {
    startProvider(false);
    ASSERT_TRUE(jscheduler::runOnDriver(*provider_, [&](IScheduler*) { provider_->stop(); }));
    EXPECT_EQ(logged("JConnSpecProviderCda: stopped on its own thread"), 1);
    // The join is left to a later stop.
    provider_->stop();
    EXPECT_NE(provider_->injectTask(JSignalTask::make(), false).getCode(), 2000u);
}

// Detection threads are numbered in the order providers are made; one made without the broker's
// services (after its shutdown) sets up no run.
TEST_F(JConnSpecProviderCdaConcurrencyTest, TheThirdProviderRunsOnCda3) {
    JConnSpecProviderCdaTestPeer::setProviderCount(0);
    JConnSpecProviderHttpsCreator creator;
    std::vector<IConnectionSpecProviderPtr> made;
    for (int count = 0; count < 3; ++count) {
        made.push_back(creator.createProvider({443}));
        ASSERT_NE(made.back(), nullptr);
    }
    const auto third = std::dynamic_pointer_cast<JConnSpecProviderCda>(made.back());
    ASSERT_NE(third, nullptr);
    third->start();
    char name[16] = {};
    ASSERT_TRUE(jscheduler::runOnDriver(
        *third, [&](IScheduler*) { pthread_getname_np(pthread_self(), name, sizeof(name)); }));
    EXPECT_STREQ(name, "cda3");
    EXPECT_EQ(logged("Failed to setup Startup CDA"), 1);
    const std::vector<QDLogCapture::Record> records = log_.records();
    const auto failure = std::find_if(records.begin(), records.end(), [](const QDLogCapture::Record& record) {
        return record.message.rfind("Failed to setup Startup CDA", 0) == 0;
    });
    ASSERT_NE(failure, records.end());
    EXPECT_NE(failure->message.find("2035"), std::string::npos) << failure->message;
    EXPECT_EQ(failure->threadName.rfind("cda3", 0), 0u) << failure->threadName;
    third->stop();
}

// A protocol object that tells when it goes, with the provider that holds it.
class SignallingProtocol : public JInetProtocolHttps {
public:
    explicit SignallingProtocol(std::shared_ptr<JTestSignal> gone) : gone_(std::move(gone)) {}
    ~SignallingProtocol() override { gone_->set(); }

private:
    const std::shared_ptr<JTestSignal> gone_;
};

TEST_F(JConnSpecProviderCdaConcurrencyTest, ALastOwnerOnTheDetectionThreadLeavesTheDeletionToIt) {
    const auto gone = std::make_shared<JTestSignal>();
    JConnSpecProviderCdaPtr provider;
    ASSERT_EQ(JConnSpecProviderCda::create(std::make_shared<SignallingProtocol>(gone), provider).getCode(),
              2000u);
    provider->start();
    JConnSpecProviderCda& driver = *provider;
    const auto task =
        JSignalTask::make([owner = std::move(provider)](IScheduler*) mutable { owner.reset(); });
    ASSERT_EQ(driver.injectTask(task, false).getCode(), 2000u);
    EXPECT_TRUE(gone->wait());
}

}  // namespace
}  // namespace sockets::jinet
