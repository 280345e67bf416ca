#include "endpoint/sdk/api/CommonRuntime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "endpoint/sdk/api/testing/RecordingLogListener.h"
#include "endpoint/sdk/api/testing/RuntimeSandbox.h"
#include "endpoint/sdk/api/types/ResultCodeMapping.h"
#include "platform/prefs/PrefStore.h"
#include "qdrt/log/ILogListener.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/threads/QDRuntimeInit.h"
#include "qdrt/threads/testing/QDThreadTesting.h"
#include "sockets/jinet/address/testing/JSystemThreadNames.h"

namespace endpoint::sdk::api {
namespace {

using platform::prefs::HostScope;
using platform::prefs::PrefStore;
using platform::prefs::PrefTable;
using platform::prefs::PrefValue;
using platform::prefs::UserScope;
using sockets::jinet::testing::countThreadsNamedLike;
using sockets::jinet::testing::noThreadNamedLikeWithin;
using Listener = testing::RecordingLogListener;

// A runtime initialiser of this program that fails while a test asks it to.
std::atomic<bool> gInitializerFails{false};
QDResult failWhenAsked() {
    return gInitializerFails.load() ? QDResult(QDError::eNotFound) : QDResult(QDError::eNoError);
}
const int gFailingInitializer = QDRuntimeInit::addInitializer(50, &failWhenAsked);

const vantor::RuntimeConfig kLoggingOff = {false, false, nullptr};

class CommonRuntimeTest : public ::testing::Test {
protected:
    void TearDown() override {
        CommonRuntime::terminate();
        gInitializerFails = false;
    }

    testing::RuntimeSandbox sandbox_;
};

TEST_F(CommonRuntimeTest, StartsOnceUntilTerminated) {
    EXPECT_FALSE(CommonRuntime::isInitialized());
    ASSERT_EQ(CommonRuntime::initialize(kLoggingOff, "TestProduct"), 2000u);
    EXPECT_TRUE(CommonRuntime::isInitialized());
    EXPECT_EQ(CommonRuntime::initialize(kLoggingOff, "TestProduct"), 2035u);
    EXPECT_STREQ(QDLogger::getProcessName(), "TestProduct");
    CommonRuntime::terminate();
    EXPECT_FALSE(CommonRuntime::isInitialized());
    CommonRuntime::terminate();
    EXPECT_EQ(CommonRuntime::initialize(kLoggingOff, "TestProduct"), 2000u);
}

TEST_F(CommonRuntimeTest, CopiesTheSettingsTheCurrentDomainLacks) {
    const PrefStore former("com.vantoronline.SDK", UserScope::kCurrentUser, HostScope::kCurrentHost);
    const PrefStore current("com.harlow.SDK", UserScope::kCurrentUser, HostScope::kCurrentHost);
    ASSERT_EQ(former.update([](PrefTable& values) {
        values.insert_or_assign("moved", PrefValue::text("former"));
        values.insert_or_assign("both", PrefValue::text("former"));
    }),
              0);
    ASSERT_EQ(current.update(
                  [](PrefTable& values) { values.insert_or_assign("both", PrefValue::text("current")); }),
              0);

    ASSERT_EQ(CommonRuntime::initialize(kLoggingOff, "TestProduct"), 2000u);
    PrefTable values;
    ASSERT_EQ(current.read(values), 0);
    EXPECT_EQ(values,
              (PrefTable{{"both", PrefValue::text("current")}, {"moved", PrefValue::text("former")}}));
}

// Logging off, the start's lines still wait in the logger's buffer for whoever attaches later.
TEST_F(CommonRuntimeTest, LogsItsStartWithOrWithoutLogging) {
    class Buffered : public ILogListener {
    public:
        void onLogEvent(int32_t level, const char*, const char* processName, const char*,
                        const char* function, const char* component, const char* message) override {
            std::lock_guard<std::mutex> guard(lock_);
            const auto none = [](const char* text) { return text == nullptr || *text == '\0'; };
            if (level == 1 && none(function) && none(component) && processName != nullptr &&
                std::string(processName) == "TestProduct") {
                messages_.emplace_back(message);
            }
        }
        std::vector<std::string> messages() {
            std::lock_guard<std::mutex> guard(lock_);
            return messages_;
        }

    private:
        std::mutex lock_;
        std::vector<std::string> messages_;
    };
    const std::vector<std::string> withoutLogging = {"***** Harlow SDKCommon *****", "initialize",
                                                     "enableLogging = false", "verboseLogging = false",
                                                     "using injected log event listener = false"};
    ASSERT_EQ(CommonRuntime::initialize(kLoggingOff, "TestProduct"), 2000u);
    EXPECT_TRUE(noThreadNamedLikeWithin("LogCoordinator"));
    const auto buffered = std::make_shared<Buffered>();
    ASSERT_EQ(QDLogger::setListener(buffered, 1), 2000u);
    EXPECT_EQ(buffered->messages(), withoutLogging);
    QDLogger::removeListener(buffered);
    CommonRuntime::terminate();

    Listener listener;
    ASSERT_EQ(CommonRuntime::initialize({true, true, &listener}, "TestProduct"), 2000u);
    EXPECT_EQ(countThreadsNamedLike("LogCoordinator"), 1);
    CommonRuntime::terminate();
    std::vector<std::string> banner;
    std::string processPath;
    for (const Listener::Event& event : listener.events()) {
        if (event.moduleName != "TestProduct" || !event.functionName.empty()) {
            continue;
        }
        if (event.severity == 1) {
            banner.push_back(event.message);
        } else if (event.severity == 0 && event.message.rfind("getProcessPath = ", 0) == 0) {
            processPath = event.message;
        }
    }
    // The listener hears the lines still buffered from the first start, then those of the second.
    ASSERT_GE(banner.size(), 5u);
    banner.erase(banner.begin(), banner.end() - 5);
    EXPECT_EQ(banner, (std::vector<std::string>{"***** Harlow SDKCommon *****", "initialize",
                                                "enableLogging = true", "verboseLogging = true",
                                                "using injected log event listener = true"}));
    EXPECT_NE(processPath.find("endpoint_tests"), std::string::npos) << processPath;
    EXPECT_TRUE(noThreadNamedLikeWithin("LogCoordinator"));
}

// A failed start of the runtime initialisers leaves the runtime down and answers their failure until
// terminate lets the initialisers go; the next start runs them again.
TEST_F(CommonRuntimeTest, AnswersTheInitialisersFailureUntilTerminated) {
    gInitializerFails = true;
    Listener listener;
    const vantor::RCode failure = types::mapToRCode(QDError::eNotFound);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(CommonRuntime::initialize({true, false, &listener}, "TestProduct"), failure);
        EXPECT_FALSE(CommonRuntime::isInitialized());
        EXPECT_TRUE(noThreadNamedLikeWithin("LogCoordinator"));
    }
    gInitializerFails = false;
    EXPECT_EQ(CommonRuntime::initialize(kLoggingOff, "TestProduct"), failure);
    CommonRuntime::terminate();
    EXPECT_EQ(CommonRuntime::initialize(kLoggingOff, "TestProduct"), 2000u);
}

// A host listener that stops the runtime while it hears a record: the stop returns without waiting for
// the thread it runs on, which ends once the record is done.
TEST_F(CommonRuntimeTest, ALogListenerMayStopTheRuntime) {
    Listener listener;
    std::atomic<bool> stopped{false};
    listener.setHook([&](const Listener::Event& event) {
        if (event.message == "stop from the listener") {
            CommonRuntime::terminate();
            stopped = true;
        }
    });
    ASSERT_EQ(CommonRuntime::initialize({true, false, &listener}, "TestProduct"), 2000u);
    QDLogger::log(1, nullptr, nullptr, "stop from the listener");
    qdWaitUntil([&] { return stopped.load(); });
    EXPECT_FALSE(CommonRuntime::isInitialized());
    EXPECT_TRUE(noThreadNamedLikeWithin("LogCoordinator"));
    EXPECT_EQ(CommonRuntime::initialize(kLoggingOff, "TestProduct"), 2000u);
}

}  // namespace
}  // namespace endpoint::sdk::api
