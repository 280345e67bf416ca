#include "comm/inetapi/ConnSpecMonitorService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comm/inetapi/SerializableConnectionSpec.h"
#include "comm/inetapi/testing/RecordingConnSpecListener.h"
#include "sockets/jinet/connect/JSpecEnums.h"

namespace InetAPI {
namespace {

using testing::RecordingConnSpecListener;

// A spec of protocol whose target port tells it apart.
sockets::jinet::ConnectionSpecPtr specFor(uint32_t protocol, uint16_t port) {
    auto spec = std::make_shared<sockets::jinet::ConnectionSpec>();
    spec->type = sockets::jinet::eConnectionDirect;
    spec->protocol = protocol;
    spec->port = port;
    return spec;
}

sockets::jinet::ConnectionSpecPtr jediSpec(uint16_t port) {
    return specFor(sockets::jinet::eProtocolJedi, port);
}

// The target ports of the specs listener heard, in order.
std::vector<uint32_t> portsHeard(RecordingConnSpecListener& listener) {
    std::vector<uint32_t> ports;
    for (const RecordingConnSpecListener::Heard& heard : listener.heard()) {
        ports.push_back(std::static_pointer_cast<SerializableConnectionSpec>(heard.spec)->targetPort);
    }
    return ports;
}

// A refusal of code, handed up from the service.
void expectRefusedHere(const QDResult& refused, uint32_t code) {
    EXPECT_EQ(refused.getCode(), code);
    EXPECT_EQ(std::string(refused.getText()).rfind("Error returned at , connspecmonitorservice.cpp:", 0), 0u)
        << refused.getText();
}

class ConnSpecMonitorServiceTest : public ::testing::Test {
protected:
    std::shared_ptr<RecordingConnSpecListener> newListener(QDResultCode answer = QDError::eNoError) {
        return std::make_shared<RecordingConnSpecListener>(answer);
    }

    sockets::jinet::JCredentials credentials_;
    ConnSpecMonitorService monitor_;
};

TEST_F(ConnSpecMonitorServiceTest, IsService302) {
    EXPECT_EQ(monitor_.getServiceId(), 302u);
}

// Specs of the other protocols are dropped without a word: neither kept nor posted. A JEDI spec is
// posted on the monitor's pool, with the credentials that came with it.
TEST_F(ConnSpecMonitorServiceTest, OnlyJediSpecsAreKeptAndPosted) {
    const auto early = newListener();
    ASSERT_EQ(monitor_.addListener(early).getCode(), 2000u);
    for (const uint32_t protocol :
         {sockets::jinet::eProtocolHttps, sockets::jinet::eProtocolHttp, sockets::jinet::eProtocolUdp}) {
        monitor_.notify(specFor(protocol, 1), credentials_);
    }
    // Nothing is current, so a listener added now hears nothing until the JEDI spec.
    const auto late = newListener();
    ASSERT_EQ(monitor_.addListener(late).getCode(), 2000u);
    ASSERT_EQ(credentials_.setUser("ann").getCode(), 2000u);
    monitor_.notify(jediSpec(2), credentials_);

    ASSERT_TRUE(late->waitFor(1));
    ASSERT_TRUE(early->waitFor(1));
    EXPECT_EQ(portsHeard(*early), std::vector<uint32_t>{2});
    EXPECT_EQ(portsHeard(*late), std::vector<uint32_t>{2});
    const RecordingConnSpecListener::Heard heard = early->heard()[0];
    EXPECT_EQ(heard.threadName.rfind("ConnSpecMonitor", 0), 0u) << heard.threadName;
    const auto spec = std::static_pointer_cast<SerializableConnectionSpec>(heard.spec);
    EXPECT_STREQ(spec->credentials[1].c_str(), "ann");
    EXPECT_TRUE(spec->credentials[1].isSecure());
}

// A listener that comes after a spec hears the current one at once, in a task of its own: the
// listeners already there do not hear it again.
TEST_F(ConnSpecMonitorServiceTest, ALateListenerHearsTheCurrentSpec) {
    monitor_.notify(jediSpec(1), credentials_);
    const auto first = newListener();
    ASSERT_EQ(monitor_.addListener(first).getCode(), 2000u);
    ASSERT_TRUE(first->waitFor(1));
    const auto second = newListener();
    ASSERT_EQ(monitor_.addListener(second).getCode(), 2000u);
    monitor_.notify(jediSpec(2), credentials_);

    // One worker runs the tasks in posting order, so the second listener's last task is the last one.
    ASSERT_TRUE(second->waitFor(2));
    EXPECT_EQ(portsHeard(*first), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(portsHeard(*second), (std::vector<uint32_t>{1, 2}));
}

// A listener registers once and leaves once; the refusals carry the service's location.
TEST_F(ConnSpecMonitorServiceTest, RegistersAndRemovesEachListenerOnce) {
    const auto listener = newListener();
    ASSERT_EQ(monitor_.addListener(listener).getCode(), 2000u);
    expectRefusedHere(monitor_.addListener(listener), 2009);
    monitor_.notify(jediSpec(1), credentials_);

    EXPECT_EQ(monitor_.removeListener(listener).getCode(), 2000u);
    expectRefusedHere(monitor_.removeListener(listener), 2008);
    monitor_.notify(jediSpec(2), credentials_);

    // The witness's task comes after every task posted before it.
    const auto witness = newListener();
    ASSERT_EQ(monitor_.addListener(witness).getCode(), 2000u);
    ASSERT_TRUE(witness->waitFor(1));
    EXPECT_EQ(portsHeard(*witness), std::vector<uint32_t>{2});
    EXPECT_EQ(portsHeard(*listener), std::vector<uint32_t>{1});
}

// A listener's failure is its own: the others still hear the spec. A listener that is gone is
// skipped; its entry stays and matches only an empty listener.
TEST_F(ConnSpecMonitorServiceTest, FailingAndGoneListenersDoNotStopTheOthers) {
    const auto failing = newListener(QDError::eSomeError);
    auto gone = newListener();
    const auto healthy = newListener();
    for (const auto& listener : {failing, gone, healthy}) {
        ASSERT_EQ(monitor_.addListener(listener).getCode(), 2000u);
    }
    const std::weak_ptr<RecordingConnSpecListener> goneWatch = gone;
    gone.reset();
    ASSERT_TRUE(goneWatch.expired());
    monitor_.notify(jediSpec(1), credentials_);
    monitor_.notify(jediSpec(2), credentials_);

    ASSERT_TRUE(healthy->waitFor(2));
    EXPECT_EQ(portsHeard(*failing), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(portsHeard(*healthy), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(monitor_.removeListener(nullptr).getCode(), 2000u);
    EXPECT_EQ(monitor_.removeListener(nullptr).getCode(), 2008u);
}

// The monitor may go while listeners are registered: its end stops and joins its worker.
TEST(ConnSpecMonitorServiceLifetime, EndsWithListenersStillRegistered) {
    const auto listener = std::make_shared<RecordingConnSpecListener>();
    {
        ConnSpecMonitorService monitor;
        ASSERT_EQ(monitor.addListener(listener).getCode(), 2000u);
        monitor.notify(jediSpec(1), sockets::jinet::JCredentials());
        ASSERT_TRUE(listener->waitFor(1));
    }
    EXPECT_EQ(portsHeard(*listener), std::vector<uint32_t>{1});
}

}  // namespace
}  // namespace InetAPI
