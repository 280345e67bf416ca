/*
 * Tests CommonRuntime against a sandboxed settings store and log folder: one start until
 * terminated, the settings migration, the start's banner with and without logging, and a later run
 * hearing none of an earlier run's records. It also covers an initialiser failure that sticks
 * until terminate, and a log listener that stops the runtime from its own callback. TearDown
 * terminates and clears the failing flag, so each test begins with the runtime stopped.
 */
#include "endpoint/sdk/api/CommonRuntime.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "endpoint/sdk/api/log/LogFolder.h"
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
// Answers eNotFound only while gInitializerFails is set, so a test can make the runtime
// initialisers fail on demand.
QDResult failWhenAsked() {
    return gInitializerFails.load() ? QDResult(QDError::eNotFound) : QDResult(QDError::eNoError);
}
// Registered while the program loads, so the runtime initialisers include it in every test here.
const int gFailingInitializer = QDRuntimeInit::addInitializer(50, &failWhenAsked);

// Logging and verbose logging off, no host listener.
const vantor::RuntimeConfig kLoggingOff = {false, false, nullptr};

class CommonRuntimeTest : public ::testing::Test {
protected:
    void TearDown() override {
        // terminate may be called at any time, so a test that failed halfway still leaves the
        // runtime stopped for the next.
        CommonRuntime::terminate();
        gInitializerFails = false;
    }

    testing::RuntimeSandbox sandbox_;
};

TEST_F(CommonRuntimeTest, StartsOnceUntilTerminated) {
    EXPECT_FALSE(CommonRuntime::isInitialized());
    ASSERT_EQ(CommonRuntime::initialize(kLoggingOff, "TestProduct"), 2000u);
    EXPECT_TRUE(CommonRuntime::isInitialized());
    // A second start while up answers 2035. A second terminate is harmless, and a start after it
    // succeeds again.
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
    // "moved" exists only in the former domain, while "both" exists in both with different values.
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
    // The migration copied the missing key and kept the current domain's own value of the shared
    // one.
    EXPECT_EQ(values,
              (PrefTable{{"both", PrefValue::text("current")}, {"moved", PrefValue::text("former")}}));
}

// Logging off, the start's lines still wait in the logger's buffer for whoever attaches later.
TEST_F(CommonRuntimeTest, LogsItsStartWithOrWithoutLogging) {
    // Keeps only level-1 records of the process "TestProduct" with no function or component, which
    // matches the start's banner lines.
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
    // With logging off, no LogCoordinator thread is started.
    EXPECT_TRUE(noThreadNamedLikeWithin("LogCoordinator"));
    const auto buffered = std::make_shared<Buffered>();
    // Attached after the start, the listener still receives the banner, because the logger's
    // buffer kept it.
    ASSERT_EQ(QDLogger::setListener(buffered, 1), 2000u);
    EXPECT_EQ(buffered->messages(), withoutLogging);
    QDLogger::removeListener(buffered);
    // This stop clears the buffer, so the next run's listener gets none of these lines.
    CommonRuntime::terminate();

    Listener listener;
    // Logging and verbose logging on, with a host listener injected.
    ASSERT_EQ(CommonRuntime::initialize({true, true, &listener}, "TestProduct"), 2000u);
    EXPECT_EQ(countThreadsNamedLike("LogCoordinator"), 1);
    CommonRuntime::terminate();
    std::vector<std::string> banner;
    std::string processPath;
    for (const Listener::Event& event : listener.events()) {
        if (event.moduleName != "TestProduct" || !event.functionName.empty()) {
            continue;
        }
        // The banner arrives with severity 1, and the process path line with severity 0.
        if (event.severity == 1) {
            banner.push_back(event.message);
        } else if (event.severity == 0 && event.message.rfind("getProcessPath = ", 0) == 0) {
            processPath = event.message;
        }
    }
    // The first start's lines went at its stop: the listener hears those of the second only.
    EXPECT_EQ(banner, (std::vector<std::string>{"***** Harlow SDKCommon *****", "initialize",
                                                "enableLogging = true", "verboseLogging = true",
                                                "using injected log event listener = true"}));
    // The path read by logStart is that of the test program itself.
    EXPECT_NE(processPath.find("endpoint_tests"), std::string::npos) << processPath;
    EXPECT_TRUE(noThreadNamedLikeWithin("LogCoordinator"));
}

// Whatever an earlier run, a stop while nothing ran or the time between left in the logger's buffer, the
// next run's listener and log file hear their own run only: the earlier run with logging off, with logging
// on but no log file (its folder open to others), with logging on and a file, and a stop alone.
TEST_F(CommonRuntimeTest, ALaterRunHearsNoneOfTheRecordsOfEarlierRuns) {
    // Each case leaves something in the logger's buffer before the later run: records from a run
    // with logging off, from one whose log file could not be opened, from one that wrote a file,
    // or from a stop with nothing running.
    const std::string folder = sandbox_.logFolder();
    const auto logAndStop = [](const vantor::RuntimeConfig& config) {
        ASSERT_EQ(CommonRuntime::initialize(config, "EarlierProduct"), 2000u);
        QDLogger::log(1, nullptr, nullptr, "of the earlier run");
        CommonRuntime::terminate();
    };
    Listener earlier;
    const struct {
        const char* name;
        std::function<void()> before;
    } cases[] = {
        {"logging off", [&] { logAndStop(kLoggingOff); }},
        {"logging on without a log file",
         [&] {
             std::filesystem::create_directories(folder);
             // With the folder open to others, the earlier run logs without a file. The mode is
             // restored afterwards so the later run can write its own file.
             ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
             logAndStop({true, false, &earlier});
             ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
         }},
        {"logging on",
         [&] {
             logAndStop({true, false, &earlier});
         }},
        {"a stop alone",
         [] {
             // Nothing runs here: the record and the stop come without a start.
             QDLogger::log(1, nullptr, nullptr, "of the earlier run");
             CommonRuntime::terminate();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // As in a process whose logger has kept every record so far.
        std::filesystem::remove_all(sandbox_.logRoot() + "HarlowLogs");
        QDLogger::clearBuffer();
        QDLogger::setBufferEnabled(true);
        c.before();
        // A record between the runs must not reach the later run either.
        QDLogger::log(1, nullptr, nullptr, "between the runs");

        Listener listener;
        ASSERT_EQ(CommonRuntime::initialize({true, false, &listener}, "LaterProduct"), 2000u);
        QDLogger::log(1, nullptr, nullptr, "of the later run");
        CommonRuntime::terminate();
        const std::vector<std::string> heard = listener.messages();
        EXPECT_NE(std::find(heard.begin(), heard.end(), "of the later run"), heard.end());
        for (const Listener::Event& event : listener.events()) {
            // Any record carried over from earlier would bear "EarlierProduct" or another process
            // name.
            EXPECT_EQ(event.moduleName, "LaterProduct") << event.message;
        }
        QDString path;
        // The later run's file must hold its own record and neither of the earlier ones.
        ASSERT_EQ(log::LogFolder::getFilePath(QDString(folder.c_str()), path).getCode(), 2000u);
        std::ifstream in(path.c_str(), std::ios::binary);
        const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(file.find("of the later run"), std::string::npos) << file;
        EXPECT_EQ(file.find("of the earlier run"), std::string::npos) << file;
        EXPECT_EQ(file.find("between the runs"), std::string::npos) << file;
    }
}

// A failed start of the runtime initialisers leaves the runtime down and answers their failure until
// terminate lets the initialisers go; the next start runs them again.
TEST_F(CommonRuntimeTest, AnswersTheInitialisersFailureUntilTerminated) {
    gInitializerFails = true;
    Listener listener;
    const vantor::RCode failure = types::mapToRCode(QDError::eNotFound);
    // The failure is answered again on the second attempt, and with logging on no coordinator
    // thread stays behind.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(CommonRuntime::initialize({true, false, &listener}, "TestProduct"), failure);
        EXPECT_FALSE(CommonRuntime::isInitialized());
        EXPECT_TRUE(noThreadNamedLikeWithin("LogCoordinator"));
    }
    gInitializerFails = false;
    // initialize keeps the failed guard and makes each new one before the old one goes, so
    // clearing the flag does not help. The same failure comes back until terminate releases the
    // guard.
    EXPECT_EQ(CommonRuntime::initialize(kLoggingOff, "TestProduct"), failure);
    CommonRuntime::terminate();
    EXPECT_EQ(CommonRuntime::initialize(kLoggingOff, "TestProduct"), 2000u);
}

// A host listener that stops the runtime while it hears a record: the stop returns without waiting for
// the thread it runs on, which ends once the record is done.
TEST_F(CommonRuntimeTest, ALogListenerMayStopTheRuntime) {
    Listener listener;
    std::atomic<bool> stopped{false};
    // The hook runs on the thread delivering the record, so terminate is called from inside a
    // listener callback.
    listener.setHook([&](const Listener::Event& event) {
        if (event.message == "stop from the listener") {
            CommonRuntime::terminate();
            stopped = true;
        }
    });
    ASSERT_EQ(CommonRuntime::initialize({true, false, &listener}, "TestProduct"), 2000u);
    QDLogger::log(1, nullptr, nullptr, "stop from the listener");
    // terminate returned without waiting for the thread it ran on. The test waits for the flag
    // rather than the stop.
    qdWaitUntil([&] { return stopped.load(); });
    EXPECT_FALSE(CommonRuntime::isInitialized());
    // The coordinator's thread ends once the record is done, and a new start succeeds.
    EXPECT_TRUE(noThreadNamedLikeWithin("LogCoordinator"));
    EXPECT_EQ(CommonRuntime::initialize(kLoggingOff, "TestProduct"), 2000u);
}

}  // namespace
}  // namespace endpoint::sdk::api
