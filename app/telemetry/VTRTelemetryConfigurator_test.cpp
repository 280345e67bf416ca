/*
 * Checks what getConfiguredTelemetryWithUrl stores and queues across a first and a later start,
 * and that it fills in the machine's facts. It also checks the version rules of readOutlookVersion
 * and versionNumberText. The fixture keeps one tree and one set of user defaults per test, so a
 * second configuration in the same test sees what the first one stored.
 */
#include "app/telemetry/VTRTelemetryConfigurator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/core/AppVersion.h"
#include "platform/network/HostName.h"
#include "platform/prefs/PrefsLocation.h"
#include "platform/testing/FakeTree.h"

namespace app::telemetry {
namespace {

using Configurator = VTRTelemetryConfigurator;

std::vector<std::string> eventNamesOf(const VTRTelemetry& telemetry) {
    std::vector<std::string> names;
    for (const VTRTelemetryEvent& event : telemetry.events()) {
        // "(none)" stands in for an event without a name, so such an event still appears in the
        // list.
        names.push_back(event.name().value_or("(none)"));
    }
    return names;
}

class VTRTelemetryConfiguratorTest : public ::testing::Test {
protected:
    platform::testing::FakeTree tree_;
    // Members are made in declaration order; tree_ must come first, because folders_ uses its
    // paths.
    platform::prefs::ScopedPrefsFolders folders_{{tree_.path("user"), tree_.path("system"), "host1"}};
    platform::defaults::UserDefaults defaults_{{}};
};

TEST_F(VTRTelemetryConfiguratorTest, AFirstStartStoresTheInstallationAndQueuesBothStartEvents) {
    const auto first = Configurator::getConfiguredTelemetryWithUrl("https://api.test/report/v1", defaults_);
    const std::optional<std::string> stored = defaults_.string(Configurator::kInstallationIdKey);
    ASSERT_TRUE(stored.has_value());
    // 36 is the length of a UUID's usual text: 32 hex digits and 4 hyphens.
    EXPECT_EQ(stored->size(), 36u);
    EXPECT_EQ(first->installationId(), *stored);
    EXPECT_EQ(eventNamesOf(*first), (std::vector<std::string>{"NewInstallation", "ApplicationStart"}));
    for (const VTRTelemetryEvent& event : first->events()) {
        SCOPED_TRACE(event.name().value_or("(none)"));
        // code must mirror name, and every start event shares the same action type, source, empty
        // message, type and client name.
        EXPECT_EQ(event.code(), event.name());
        EXPECT_EQ(event.actionType(), "Startup");
        EXPECT_EQ(event.source(), "Scheduler");
        EXPECT_EQ(event.message(), "");
        EXPECT_EQ(event.type(), "PLV4Mac.ReportingEvent");
        EXPECT_EQ(event.clientName(), "Palvo Scheduler");
        EXPECT_EQ(event.hostName(), first->hostName());
    }

    // Same defaults, so the stored identifier is reused: only ApplicationStart is queued, and the
    // stored value stays unchanged.
    const auto second = Configurator::getConfiguredTelemetryWithUrl("https://api.test/report/v1", defaults_);
    EXPECT_EQ(second->installationId(), *stored);
    EXPECT_EQ(eventNamesOf(*second), std::vector<std::string>{"ApplicationStart"});
    EXPECT_EQ(defaults_.string(Configurator::kInstallationIdKey), stored);
}

TEST_F(VTRTelemetryConfiguratorTest, FillsTheMachinesFactsAndLeavesTheUserEmpty) {
    const auto telemetry =
        Configurator::getConfiguredTelemetryWithUrl("https://api.test/report/v1", defaults_);
    std::string hostName;
    ASSERT_EQ(platform::network::readHostName(hostName), 0);
    EXPECT_EQ(telemetry->loggingServiceUrl(), "https://api.test/report/v1");
    EXPECT_EQ(telemetry->hostName(), hostName);
    EXPECT_EQ(telemetry->version(), core::AppVersion::kShortVersion);
    EXPECT_EQ(telemetry->osVersion(), Configurator::osVersionText());
    // The default seam finds no installed copy.
    EXPECT_EQ(telemetry->outlookVersion(), std::nullopt);
    // Only non-emptiness is checked, since the tag depends on the test's environment; with no
    // usable locale it is "en".
    EXPECT_FALSE(telemetry->language().empty());
    EXPECT_EQ(telemetry->userId(), "");
    EXPECT_EQ(telemetry->accountKey(), "");
    EXPECT_EQ(telemetry->organizerKey(), "");
}

TEST_F(VTRTelemetryConfiguratorTest, AStoredIdentifierThatIsNoTextIsReplaced) {
    // A number under the key is not text, so the configurator treats the start as a first one and
    // overwrites the number with a new identifier.
    ASSERT_TRUE(defaults_.set(Configurator::kInstallationIdKey, platform::prefs::PrefValue::number(7)));
    const auto telemetry =
        Configurator::getConfiguredTelemetryWithUrl("https://api.test/report/v1", defaults_);
    EXPECT_EQ(eventNamesOf(*telemetry), (std::vector<std::string>{"NewInstallation", "ApplicationStart"}));
    EXPECT_EQ(defaults_.string(Configurator::kInstallationIdKey), telemetry->installationId());
}

TEST(VTRTelemetryConfiguratorVersions, TheHighestInstalledOutlookWinsByNumber) {
    const struct {
        const char* name;
        std::vector<std::string> installed;
        std::optional<std::string> highest;
    } cases[] = {
        {"none installed", {}, std::nullopt},
        {"16.10 after 16.9", {"16.9", "16.10"}, "16.10"},
        {"16.10 before 16.9", {"16.10", "16.9"}, "16.10"},
        {"a build number decides", {"16.78.23121017", "16.78.3"}, "16.78.23121017"},
        {"more parts are greater", {"16.9", "16.9.1", "15.99"}, "16.9.1"},
        {"the first of equals stays", {"16.09", "16.9"}, "16.09"},
        {"other characters by their code", {"16.a", "16.B"}, "16.a"},
    };
    // "16.78.23121017" wins by run length, 8 digits against 1. "16.9.1" beats "16.9" as the longer
    // text after equal runs, and beats "15.99" because 16 > 15. "16.a" stays because 'B' (66) is
    // below 'a' (97).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Configurator::readOutlookVersion([&] { return c.installed; }), c.highest);
    }
    // Without an argument, readOutlookVersion uses noInstalledOutlook.
    EXPECT_EQ(Configurator::readOutlookVersion(), std::nullopt);
}

TEST(VTRTelemetryConfiguratorVersions, TheSystemsVersionIsANumberWithSixDecimals) {
    const struct {
        const char* versionId;
        const char* text;
    } cases[] = {
        {"12", "12.000000"}, {"22.04", "22.040000"},  {"3.18.4", "3.180000"},
        {"", "0.000000"},    {"rolling", "0.000000"}, {"1e400", "1.000000"},
    };
    // "22.04" reads as 22.04 and prints with six decimals. "3.18.4" stops at its second dot, and
    // "1e400" stops at 'e', because the fixed format reads no exponent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.versionId);
        EXPECT_EQ(Configurator::versionNumberText(c.versionId), c.text);
    }
    const std::string machine = Configurator::osVersionText();
    // The machine's own text is already in six-decimal form: reading it back gives the same text.
    EXPECT_EQ(machine, Configurator::versionNumberText(machine));
}

}  // namespace
}  // namespace app::telemetry
