// Reports as the meeting-service stand-in receives them, posted through the real library: what the
// request carries, which events go in which report, and that a failed post is only logged.
#include "app/telemetry/VTRTelemetry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <vantor/auth/Auth.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/AppLog.h"
#include "app/telemetry/VTRTelemetryConfigurator.h"
#include "platform/prefs/PrefsLocation.h"
#include "platform/testing/FakeTree.h"
#include "tests/support/MeetingServiceProcess.h"
#include "tests/support/SharedMeetingService.h"

namespace app::telemetry {
namespace {

using core::AppLog;

// Only a broken run comes near it.
constexpr std::chrono::seconds kOutcomeBound{60};
// The log line a finished post writes, on success and on failure alike; tests count its
// occurrences to know how many reports have completed.
constexpr char kDone[] = "Done!";

// A user with each field the report copies: the email becomes userId, then the account and
// organizer keys.
user::VTRUser signedInUser() {
    user::VTRUser user;
    user.setFirstName("Ada");
    user.setLastName("Lovelace");
    user.setEmail("ada@example.org");
    user.setAccountKey("4711");
    user.setOrganizerKey("0815");
    return user;
}

// Collects each event's eventName in report order; at() throws on a missing key, which fails the
// test.
std::vector<std::string> reportedEventNames(const nlohmann::json& report) {
    std::vector<std::string> names;
    for (const nlohmann::json& event : report.at("events")) {
        names.push_back(event.at("eventName").get<std::string>());
    }
    return names;
}

class VTRTelemetryReportTest : public ::testing::Test {
protected:
    // The library's own settings go to a folder of the suite; the program's one stand-in, whose CA the
    // library trusts.
    static void SetUpTestSuite() {
        // One server process serves the whole program; if it did not start (null or port 0), the
        // suite skips the library start and SetUp then fails each test.
        server = qdtest::sharedMeetingService();
        if (server == nullptr || server->port() == 0) {
            return;
        }
        libraryTree = new platform::testing::FakeTree();
        // Set before initialize so the library's settings land in the suite's temporary tree and
        // not in the user's configuration folder.
        setenv("XDG_CONFIG_HOME", libraryTree->root().c_str(), 1);
        initialized = vantor::auth::initialize({false, false, nullptr});
    }
    static void TearDownTestSuite() {
        // Terminates only a library that started; the unsetenv and delete still run after an early
        // return, when libraryTree is null and delete does nothing.
        if (initialized == vantor::kRCodeSuccess) {
            vantor::auth::terminate();
        }
        unsetenv("XDG_CONFIG_HOME");
        delete libraryTree;
        libraryTree = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(server != nullptr && server->port() != 0);
        ASSERT_EQ(initialized, vantor::kRCodeSuccess);
        // Clears the server's state so the record counts and failure presets of earlier tests do
        // not carry over.
        ASSERT_TRUE(server->control("POST", "/_standin/reset"));
    }

    static std::string reportUrl() {
        return "https://localhost:" + std::to_string(server->port()) + "/report/v1";
    }

    // Sends telemetry's report, expecting a post to start, and waits for the outcome of the count-th
    // report of the test.
    void sendAndWait(VTRTelemetry& telemetry, size_t count) {
        // sendReport gives false when the queue is empty or the post cannot start, so asserting
        // true also checks that events were queued.
        ASSERT_TRUE(telemetry.sendReport());
        // capture_ counts the done line over the whole test, so a second report waits for count 2,
        // not 1.
        ASSERT_TRUE(capture_.waitForLines(kDone, count, kOutcomeBound));
    }

    // The log records of the posts to the report path, in order.
    static std::vector<nlohmann::json> reportRecords() {
        std::string text;
        EXPECT_TRUE(server->control("GET", "/_standin/log", "", &text));
        std::vector<nlohmann::json> records;
        for (const nlohmann::json& record : nlohmann::json::parse(text, nullptr, false)) {
            // value() gives "" for a record without a path, so such a record is skipped instead of
            // throwing; records of other paths are dropped so the counts cover reports only.
            if (record.value("path", "") == "/report/v1") {
                records.push_back(record);
            }
        }
        return records;
    }

    static inline platform::testing::FakeTree* libraryTree = nullptr;  // from the suite's set-up on
    static inline vantor::RCode initialized = 0;                       // the library's start
    static inline qdtest::MeetingServiceProcess* server = nullptr;     // the program's one stand-in

    // Captures the application log for the test's lifetime; sendAndWait counts done lines in it.
    AppLog::Capture capture_;
    platform::testing::FakeTree tree_;
    // Points the preference folders into this test's own tree, with host host1, until the test
    // ends.
    platform::prefs::ScopedPrefsFolders folders_{{tree_.path("user"), tree_.path("system"), "host1"}};
    // Empty defaults, fresh for each test: the first configured telemetry finds no installation id
    // and queues NewInstallation, and a second one made on the same defaults finds the id.
    platform::defaults::UserDefaults defaults_{{}};
};

TEST_F(VTRTelemetryReportTest, AFirstAndASecondStartReportTheirEventsForOneInstallation) {
    // With fresh defaults this start counts as a new installation, so its queue holds
    // NewInstallation, then ApplicationStart.
    const auto first = VTRTelemetryConfigurator::getConfiguredTelemetryWithUrl(reportUrl(), defaults_);
    first->setUserInfo(signedInUser());
    // Copied before the send because the queue empties as the post starts.
    const std::vector<VTRTelemetryEvent> queued = first->events();
    sendAndWait(*first, 1);
    EXPECT_TRUE(first->events().empty());
    // Same defaults as the first: the stored installation id is found, so only ApplicationStart is
    // queued, and no user is set on this one.
    const auto second = VTRTelemetryConfigurator::getConfiguredTelemetryWithUrl(reportUrl(), defaults_);
    sendAndWait(*second, 2);

    const std::vector<nlohmann::json> records = reportRecords();
    ASSERT_EQ(records.size(), 2u);
    for (const nlohmann::json& record : records) {
        EXPECT_EQ(record.at("method"), "POST");
        EXPECT_EQ(record.at("contentType"), "application/json");
        EXPECT_EQ(record.at("xTopic"), "Vantor.Palvo.Integrations");
        EXPECT_EQ(record.at("authorization"), "none");
        EXPECT_EQ(record.at("status"), 200);
    }
    const nlohmann::json& firstReport = records[0].at("body");
    EXPECT_EQ(firstReport.at("product"), "vantor.saas.platform.integration.mac.Palvo");
    EXPECT_EQ(firstReport.at("buildVersion"), first->version());
    EXPECT_EQ(firstReport.at("OSVersion"), VTRTelemetryConfigurator::osVersionText());
    EXPECT_EQ(firstReport.at("userId"), "ada@example.org");
    EXPECT_EQ(firstReport.at("accountKey"), "4711");
    EXPECT_EQ(firstReport.at("organizerKey"), "0815");
    // value_or turns a missing stored id into a text the report cannot hold, so the comparison
    // fails instead of passing on two absent values.
    EXPECT_EQ(firstReport.at("installationId"), defaults_.string("installationId").value_or("(none)"));
    EXPECT_EQ(firstReport.at("cultureInfo"), first->language());
    // No version was set on this telemetry, so the key is left out rather than written as null.
    EXPECT_FALSE(firstReport.contains("outlookVersion"));
    ASSERT_EQ(firstReport.at("events").size(), queued.size());
    for (size_t index = 0; index < queued.size(); ++index) {
        // Each reported event equals the queued event's own getData, so the time and identifier
        // travel unchanged.
        EXPECT_EQ(firstReport.at("events").at(index), queued[index].getData());
    }
    EXPECT_EQ(reportedEventNames(firstReport),
              (std::vector<std::string>{"NewInstallation", "ApplicationStart"}));

    const nlohmann::json& secondReport = records[1].at("body");
    EXPECT_EQ(reportedEventNames(secondReport), std::vector<std::string>{"ApplicationStart"});
    EXPECT_EQ(secondReport.at("installationId"), firstReport.at("installationId"));
    // Without setUserInfo the user texts go out as empty texts, not null.
    EXPECT_EQ(secondReport.at("userId"), "");
    // 36 characters is the length of a UUID's hyphenated text; each report gets a new one.
    EXPECT_EQ(firstReport.at("callId").get<std::string>().size(), 36u);
    EXPECT_NE(secondReport.at("callId"), firstReport.at("callId"));
}

TEST_F(VTRTelemetryReportTest, AReportCarriesTheTextsAsTheyAreAtTheSend) {
    // Made directly with a URL, without the configurator: nothing is queued and no installation id
    // is known.
    const auto telemetry = VTRTelemetry::initWithUrl(reportUrl());
    // Empty queue: nothing is posted and false comes back.
    EXPECT_FALSE(telemetry->sendReport());
    telemetry->setOutlookVersion("16.10");
    telemetry->addEventWithName("Create Meeting", "API response", "API", std::nullopt);
    telemetry->setUserInfo(signedInUser());
    // Reset after the set and before the send: the report shows empty user texts, so the user is
    // read at the send, not when the event was added.
    telemetry->resetUserInfo();
    sendAndWait(*telemetry, 1);
    // The queue was emptied when the post started.
    EXPECT_FALSE(telemetry->sendReport());

    const std::vector<nlohmann::json> records = reportRecords();
    ASSERT_EQ(records.size(), 1u);
    const nlohmann::json& report = records[0].at("body");
    EXPECT_EQ(report.at("userId"), "");
    EXPECT_EQ(report.at("accountKey"), "");
    EXPECT_EQ(report.at("organizerKey"), "");
    EXPECT_EQ(report.at("installationId"), "");
    EXPECT_EQ(report.at("outlookVersion"), "16.10");
    ASSERT_EQ(report.at("events").size(), 1u);
    const nlohmann::json& event = report.at("events").at(0);
    EXPECT_EQ(event.at("eventName"), "Create Meeting");
    EXPECT_EQ(event.at("eventCode"), "Create Meeting");
    EXPECT_EQ(event.at("actionType"), "API response");
    EXPECT_EQ(event.at("eventSource"), "API");
    // No host name was set; the event carries it as an empty text, while the message below stays
    // null.
    EXPECT_EQ(event.at("hostName"), "");
    EXPECT_TRUE(event.at("eventMessage").is_null());
}

TEST_F(VTRTelemetryReportTest, AFailedPostIsOnlyLoggedAndTheNextReportGoesOut) {
    // Each preset has the server answer the first report post with a canned failure; the same
    // checks then run for each.
    for (const char* preset : {"server-error", "drop"}) {
        SCOPED_TRACE(preset);
        ASSERT_TRUE(server->control("POST", "/_standin/reset"));
        // A fresh capture per round, so the done counts 1 and 2 cover only this round's reports.
        AppLog::Capture capture;
        ASSERT_TRUE(server->control(
            "POST", "/_standin/fail",
            R"({"method": "POST", "path": "/report/v1", "preset": ")" + std::string(preset) + R"("})"));
        const auto telemetry = VTRTelemetry::initWithUrl(reportUrl());
        telemetry->addEventWithName("Create Meeting", "API response", "API", "Create Meeting");
        ASSERT_TRUE(telemetry->sendReport());
        // The failed post still writes the done line, which this wait depends on.
        ASSERT_TRUE(capture.waitForLines(kDone, 1, kOutcomeBound));
        // A second report after the failure: the first report's event must not come back in it.
        telemetry->addEventWithName("ApplicationStart", "Startup", "Scheduler", "");
        ASSERT_TRUE(telemetry->sendReport());
        ASSERT_TRUE(capture.waitForLines(kDone, 2, kOutcomeBound));

        const std::vector<nlohmann::json> records = reportRecords();
        ASSERT_FALSE(records.empty());
        // The first record names the preset that answered it; the last is the post that succeeded,
        // with status 200 and only the new event.
        EXPECT_EQ(records.front().value("canned", ""), preset);
        EXPECT_EQ(records.back().at("status"), 200);
        EXPECT_EQ(reportedEventNames(records.back().at("body")),
                  std::vector<std::string>{"ApplicationStart"});
    }
}

// Without the stand-in: reports that never reach the network.
TEST(VTRTelemetryTest, AReportThatCannotBeEncodedOrSentDropsItsEvents) {
    AppLog::Capture capture;
    const auto unencodable = VTRTelemetry::initWithUrl("https://localhost:1/report/v1");
    // A byte that is not valid UTF-8 makes the JSON dump fail, so sendReport gives false, logs the
    // conversion error and still drops the queued event.
    unencodable->setHostName("desk\xff");
    unencodable->addEventWithName("ApplicationStart", "Startup", "Scheduler", "");
    EXPECT_FALSE(unencodable->sendReport());
    EXPECT_TRUE(unencodable->events().empty());
    EXPECT_TRUE(capture.contains("Error converting NSDictionary to NSData: "));

    // The library is not started in this suite, so no session can be made for the post.
    const auto unsendable = VTRTelemetry::initWithUrl("https://localhost:1/report/v1");
    unsendable->addEventWithName("ApplicationStart", "Startup", "Scheduler", "");
    // Port 1 is never reached: the post fails before any request, so no done line is written and
    // the queue is still emptied.
    EXPECT_FALSE(unsendable->sendReport());
    EXPECT_TRUE(unsendable->events().empty());
    EXPECT_FALSE(capture.contains(kDone));
}

}  // namespace
}  // namespace app::telemetry
