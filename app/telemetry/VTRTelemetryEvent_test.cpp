/*
 * Checks an event's JSON. getData must write all thirteen keys with the set texts, and null for
 * the unset message. Its time text must parse back to a moment within the test's run. Each event
 * gets its own identifier. setDictionaryValue replaces a value, adds null for an absent one and
 * keeps an empty text.
 */
#include "app/telemetry/VTRTelemetryEvent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

namespace app::telemetry {
namespace {

TEST(VTRTelemetryEventTest, DataHoldsEveryKeyWithAbsentTextsAsNull) {
    const auto before = std::chrono::system_clock::now();
    VTRTelemetryEvent event;
    event.setName("Create Meeting");
    event.setCode("Create Meeting");
    event.setType("PLV4Mac.ReportingEvent");
    event.setClientName("Palvo Scheduler");
    event.setHostName("desk");
    event.setActionType("API response");
    event.setSource("API");
    const nlohmann::json data = event.getData();

    // Asserted first because the expected object below dereferences the identifier.
    ASSERT_TRUE(event.eventId().has_value());
    // The exact moment is unknown to the test, so it is read back from the data; the comparison
    // then checks that actionDate repeats it.
    const std::string time = data.at("eventTime").get<std::string>();
    const nlohmann::json expected = {
        {"eventType", "PLV4Mac.ReportingEvent"},
        {"eventVersion", "1.3"},
        {"eventTime", time},
        {"eventUniqueID", *event.eventId()},
        {"isEventValid", "true"},
        {"clientName", "Palvo Scheduler"},
        {"hostName", "desk"},
        {"actionType", "API response"},
        {"actionDate", time},
        {"eventName", "Create Meeting"},
        {"eventSource", "API"},
        {"eventCode", "Create Meeting"},
        {"eventMessage", nullptr},
    };
    EXPECT_EQ(data, expected);
    // The moment of creation in the service's date format, to the second.
    const std::optional<user::Date> stamped = user::VTRDateFormatter::dateFromString(time);
    ASSERT_TRUE(stamped.has_value());
    EXPECT_LE(*stamped, std::chrono::system_clock::now());
    // before is cut to whole seconds because the parsed text keeps only seconds; a stamp in the
    // same second would otherwise compare as earlier than before.
    EXPECT_GE(*stamped, std::chrono::time_point_cast<std::chrono::seconds>(before));

    const VTRTelemetryEvent other;
    // Two events made in a row must differ in identifier, and a name never set reads as null.
    EXPECT_NE(other.eventId(), event.eventId());
    EXPECT_EQ(other.getData().at("eventName"), nullptr);
}

TEST(VTRTelemetryEventTest, SetDictionaryValueStoresTheTextOrNull) {
    nlohmann::json dict = {{"kept", 1}, {"replaced", "old"}};
    VTRTelemetryEvent::setDictionaryValue(std::string("new"), "replaced", dict);
    VTRTelemetryEvent::setDictionaryValue(std::nullopt, "absent", dict);
    // An empty text is not absent, so it must come out as "" and not null.
    VTRTelemetryEvent::setDictionaryValue(std::string(), "empty", dict);
    const nlohmann::json expected = {{"kept", 1}, {"replaced", "new"}, {"absent", nullptr}, {"empty", ""}};
    EXPECT_EQ(dict, expected);
}

}  // namespace
}  // namespace app::telemetry
