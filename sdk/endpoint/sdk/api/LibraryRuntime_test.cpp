/*
 * Tests LibraryRuntime's start and stop against recording layers that note each call as a string
 * step, so order, arguments and rollback compare with fixed lists. One test runs the real layers
 * twice. Each fixture test runs in a runtime sandbox, puts the recording layers in through the
 * test peer and ends with terminate, so a test that fails midway still leaves the library stopped.
 */
#include "endpoint/sdk/api/LibraryRuntime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "endpoint/auth/HttpAuthProviderHolder.h"
#include "endpoint/http/HttpClientSessionProviderHolder.h"
#include "endpoint/http/HttpSessionProviderHolder.h"
#include "endpoint/sdk/api/CommonRuntime.h"
#include "endpoint/sdk/api/RunNumber.h"
#include "endpoint/sdk/api/testing/LibraryRuntimeTestPeer.h"
#include "endpoint/sdk/api/testing/RecordingLibraryLayers.h"
#include "endpoint/sdk/api/testing/RecordingLogListener.h"
#include "endpoint/sdk/api/testing/RuntimeSandbox.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "sockets/jinet/address/testing/JSystemThreadNames.h"
#include "sockets/jinet/interface/JInetInterface.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"
#include "sockets/jinet/sniff/testing/JNoMachineProxies.h"

namespace endpoint::sdk::api {
namespace {

using Steps = std::vector<std::string>;

// A config with no listener.
const vantor::RuntimeConfig kLibraryLoggingOff = {false, false, nullptr};

// Follows startLayers' order: "ssl 1" is setSslLibraryInit(1), "start http session 0" is network
// instance 0, and "https" is registered between the HTTP session and the client session.
const Steps kStartSteps = {
    "ssl 1",          "start network",        "start monitor",       "start http session 0",
    "register https", "start client session", "start auth provider", "persist access token off"};
// The starts reversed, without the monitor, which the network's stop removes, and without the TLS
// switch, which is never undone.
const Steps kStopSteps = {"stop auth provider", "stop client session", "stop http session", "stop network"};

bool holdersFilled() {
    return http::HttpSessionProviderHolder::get() != nullptr &&
           http::HttpClientSessionProviderHolder::get() != nullptr &&
           auth::HttpAuthProviderHolder::get() != nullptr;
}

bool holdersEmpty() {
    return http::HttpSessionProviderHolder::get() == nullptr &&
           http::HttpClientSessionProviderHolder::get() == nullptr &&
           auth::HttpAuthProviderHolder::get() == nullptr;
}

class LibraryRuntimeTest : public ::testing::Test {
protected:
    // Safe even after a test that never started the library, since terminate runs every stop
    // regardless.
    void TearDown() override { LibraryRuntime::terminate(); }

    testing::RuntimeSandbox sandbox_;
    const std::shared_ptr<testing::RecordingLibraryLayers> layers_ =
        std::make_shared<testing::RecordingLibraryLayers>();
    const LibraryRuntimeTestPeer peer_{layers_};
};

TEST_F(LibraryRuntimeTest, StartsTheLayersForTheProductAndStopsThemInReverse) {
    // The run number rises once on a successful start and once on the stop, so it reads run + 1
    // and then run + 2. A refused start leaves it unchanged.
    const uint64_t run = RunNumber::current();
    ASSERT_EQ(LibraryRuntime::initialize(kLibraryLoggingOff), 2000u);
    EXPECT_EQ(layers_->takeSteps(), kStartSteps);
    EXPECT_TRUE(holdersFilled());
    EXPECT_TRUE(CommonRuntime::isInitialized());
    EXPECT_EQ(RunNumber::current(), run + 1);
    const InetAPI::InetConfig& network = layers_->network();
    EXPECT_FALSE(network.allUsers);
    EXPECT_STREQ(network.regPath.c_str(), "Software/Harlow/SDK");
    EXPECT_FALSE(network.oldAllUsers);
    EXPECT_STREQ(network.oldRegPath.c_str(), "Software/Vantor/SDK");
    EXPECT_STREQ(network.webAddress.c_str(), "http://www.harlow.example/");
    EXPECT_TRUE(network.tlsOnOtherPorts);
    EXPECT_TRUE(layers_->networkParametersEmpty());

    // The refused start calls no layer and leaves the holders filled.
    EXPECT_EQ(LibraryRuntime::initialize(kLibraryLoggingOff), 2035u);
    EXPECT_TRUE(layers_->takeSteps().empty());
    EXPECT_TRUE(holdersFilled());

    LibraryRuntime::terminate();
    EXPECT_EQ(layers_->takeSteps(), kStopSteps);
    EXPECT_TRUE(holdersEmpty());
    EXPECT_FALSE(CommonRuntime::isInitialized());
    EXPECT_EQ(RunNumber::current(), run + 2);
}

// A failing step gives its public code and undoes, last first, exactly the started steps that have an
// undo step; the common runtime stays up, so a further start answers 2035 until terminate.
TEST_F(LibraryRuntimeTest, AFailingStepUndoesWhatStartedBeforeIt) {
    // The expected result is whatever mapToRCode gives for this code.
    const QDResultCode failure = 4010;
    const struct {
        const char* step;
        // Counts from "ssl 1". For "start client session", the six steps are ssl, network,
        // monitor, HTTP session, register and client session. The undo is then the HTTP session
        // and the network, because the register and monitor steps have no undo.
        size_t started;  // start steps asked for, the failing one included
        Steps undone;
    } cases[] = {
        {"start network", 2, {}},
        {"start monitor", 3, {"stop network"}},
        {"start http session 0", 4, {"stop network"}},
        {"start client session", 6, {"stop http session", "stop network"}},
        {"start auth provider", 7, {"stop client session", "stop http session", "stop network"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        layers_->failStep(c.step, failure);
        EXPECT_EQ(LibraryRuntime::initialize(kLibraryLoggingOff), types::mapToRCode(failure));
        Steps expected(kStartSteps.begin(), kStartSteps.begin() + static_cast<ptrdiff_t>(c.started));
        expected.insert(expected.end(), c.undone.begin(), c.undone.end());
        EXPECT_EQ(layers_->takeSteps(), expected);
        EXPECT_TRUE(holdersEmpty());
        // The common runtime survives the rollback, which is why the next start answers 2035.
        EXPECT_TRUE(CommonRuntime::isInitialized());

        // Clears the injected failure.
        layers_->failStep("", QDError::eNoError);
        EXPECT_EQ(LibraryRuntime::initialize(kLibraryLoggingOff), 2035u);
        EXPECT_TRUE(layers_->takeSteps().empty());
        // All four stops run again, including those the rollback already ran.
        LibraryRuntime::terminate();
        EXPECT_EQ(layers_->takeSteps(), kStopSteps);
        EXPECT_FALSE(CommonRuntime::isInitialized());

        // Only after a full terminate does a start succeed again.
        EXPECT_EQ(LibraryRuntime::initialize(kLibraryLoggingOff), 2000u);
        EXPECT_TRUE(holdersFilled());
        LibraryRuntime::terminate();
        // Discards this case's steps so the next case starts from an empty record.
        layers_->takeSteps();
    }
}

// With nothing started, each terminate still records all four stops, and a start afterwards
// succeeds.
TEST_F(LibraryRuntimeTest, TerminateIsSafeAtAnyTime) {
    LibraryRuntime::terminate();
    LibraryRuntime::terminate();
    Steps twice = kStopSteps;
    twice.insert(twice.end(), kStopSteps.begin(), kStopSteps.end());
    EXPECT_EQ(layers_->takeSteps(), twice);
    EXPECT_EQ(LibraryRuntime::initialize(kLibraryLoggingOff), 2000u);
}

// The real layers, as a host starts them: up, refused a second time, down with no thread of theirs
// left, and up again.
TEST(LibraryRuntimeLayers, StartsAndStopsTheRealLayersAgainAndAgain) {
    const sockets::jinet::testing::JTempSettings settings;
    const sockets::jinet::testing::JNoMachineProxies noProxies;
    testing::RuntimeSandbox sandbox;
    // A baseline to show that each stop leaves no thread of the layers behind.
    const int threadsBefore = sockets::jinet::testing::countThreads();
    ASSERT_GT(threadsBefore, 0);
    testing::RecordingLogListener listener;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(LibraryRuntime::initialize({true, false, &listener}), 2000u);
        // The shared HTTP session runs on network instance 0, so that interface exists only while
        // the library runs.
        EXPECT_NE(sockets::jinet::JInetInterface::getInstance(0), nullptr);
        EXPECT_EQ(LibraryRuntime::initialize({true, false, &listener}), 2035u);
        EXPECT_TRUE(holdersFilled());
        LibraryRuntime::terminate();
        EXPECT_TRUE(holdersEmpty());
        EXPECT_EQ(sockets::jinet::JInetInterface::getInstance(0), nullptr);
        // The thread count must come back to at most its count before the start.
        EXPECT_TRUE(sockets::jinet::testing::threadsAtMostWithin(threadsBefore));
    }
    // The real layers logged through the listener.
    EXPECT_FALSE(listener.events().empty());
}

}  // namespace
}  // namespace endpoint::sdk::api
