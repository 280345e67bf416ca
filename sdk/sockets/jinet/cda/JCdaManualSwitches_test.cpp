/*
 * Checks that JCdaManualSwitches reads both switches afresh on every load from a temporary
 * settings store, including missing values and values stored as text, and that dropping the
 * configuration brings back the defaults.
 */
#include "sockets/jinet/cda/JCdaManualSwitches.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "sockets/jinet/interface/testing/JTempSettings.h"

namespace sockets::jinet {
namespace {

// A stored switch: a number, a text (which reads as an error) or nothing.
struct Stored {
    std::optional<uint32_t> number;
    const char* text = nullptr;
};

// Deleting first makes an empty Stored mean the value is absent rather than left over from the
// previous case; a text is stored so that reading it as a number fails.
void store(QDRegEntry& entry, const char* name, const Stored& value) {
    (void)entry.deleteValue(name);
    if (value.number) {
        ASSERT_EQ(entry.setUInt32(name, *value.number).getCode(), QDError::eNoError);
    } else if (value.text != nullptr) {
        ASSERT_EQ(entry.setString(name, value.text).getCode(), QDError::eNoError);
    }
}

TEST(JCdaManualSwitchesTest, ReadsBothSwitchesAfreshAtEveryLoad) {
    struct Case {
        const char* name;
        Stored enabled;
        Stored use;
        bool manual;
        bool automatic;
    };
    // All rows run in order on one switches object and one entry, so each load must replace the
    // last result: "enabled 0, use 2" keeps automatic on because Use is not read then, and the
    // final row repeats manual-only after the unreadable rows to show they leave nothing behind.
    const Case cases[] = {
        {"nothing stored", {}, {}, false, true},
        {"enabled 0, use 2 not read", {0u}, {2u}, false, true},
        {"enabled 1, use 1", {1u}, {1u}, true, true},
        {"enabled 1, use 2: manual only", {1u}, {2u}, true, false},
        {"enabled 7, use missing", {7u}, {}, true, true},
        {"enabled 1, use 3", {1u}, {3u}, true, true},
        {"enabled unreadable counts as 0", {std::nullopt, "1"}, {2u}, false, true},
        {"use unreadable counts as 1", {1u}, {std::nullopt, "2"}, true, true},
        {"enabled 1, use 2 again after errors", {1u}, {2u}, true, false},
    };
    testing::JTempSettings settings;
    const auto config = testing::JTempSettings::config();
    const auto entry = config->getPersistentContext().openManualEntry();
    ASSERT_NE(entry, nullptr);
    JCdaManualSwitches switches;
    switches.setConfig(config.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store(*entry, "Enabled", c.enabled);
        store(*entry, "Use", c.use);
        switches.load();
        EXPECT_EQ(switches.isManualEnabled(), c.manual);
        EXPECT_EQ(switches.isAutomaticEnabled(), c.automatic);
    }
}

TEST(JCdaManualSwitchesTest, WithoutAConfigurationLoadFallsBackToAutomaticOnly) {
    testing::JTempSettings settings;
    const auto config = testing::JTempSettings::config();
    const auto entry = config->getPersistentContext().openManualEntry();
    ASSERT_EQ(entry->setUInt32("Enabled", 1).getCode(), QDError::eNoError);
    ASSERT_EQ(entry->setUInt32("Use", 2).getCode(), QDError::eNoError);
    JCdaManualSwitches switches;
    switches.setConfig(config.get());
    switches.load();
    // Asserted first so the fallback below is shown to come from the null configuration, not from
    // the stored values.
    ASSERT_FALSE(switches.isAutomaticEnabled());
    switches.setConfig(nullptr);
    switches.load();
    EXPECT_FALSE(switches.isManualEnabled());
    EXPECT_TRUE(switches.isAutomaticEnabled());
}

}  // namespace
}  // namespace sockets::jinet
