/*
 * Tests the link-connect monitor base through a fake monitor and a recording listener. The stored
 * "DisableLinkMonitor" switch, read at initialize, decides whether notifications reach listeners
 * and the log. Link kinds map to names, with "Unknown" past the table. Duplicate adds, removed and
 * released listeners, and a listener that removes itself during its own notification are also
 * covered. Each test compares captured log lines as "<level> <message>" text built by the fixture.
 */
#include "sockets/jinet/interface/JLinkConnectMonitorBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/interface/EJInetLinkKind.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/testing/JFakeLinkMonitor.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"

namespace sockets::jinet {
namespace {

using testing::JFakeLinkMonitor;
using testing::JRecordingLinkListener;

class JLinkConnectMonitorBaseTest : public ::testing::Test {
protected:
    // Attaching in SetUp stops the test before its body if the log cannot be captured, so every
    // logged() check sees only lines from this test.
    void SetUp() override { ASSERT_TRUE(log_.attach()); }

    // "<level> <message>" of every line logged.
    std::vector<std::string> logged() const {
        std::vector<std::string> out;
        for (const QDLogCapture::Record& record : log_.records()) {
            out.push_back(std::to_string(record.level) + " " + record.message);
        }
        return out;
    }
    // Every notification, once.
    static void notifyAll(JFakeLinkMonitor& monitor) {
        // The kinds sent here come back from the recording listener as "established 2" and "route
        // 4", and in the log as "Wireless" and "VPN".
        monitor.notifyConnectionEstablished(eLinkWireless);
        monitor.notifyConnectionLost();
        monitor.notifyDefaultRouteChanged(eLinkVpn);
    }

    testing::JTempSettings settings_;
    QDLogCapture log_;
};

// The switch as stored (none, 0, 1) or an entry that cannot be opened (no product configuration).
TEST_F(JLinkConnectMonitorBaseTest, TheSwitchTurnsMonitoringOff) {
    // Cases: stored -1 deletes the value and writes nothing; 0 keeps monitoring on; any other
    // stored number (1, 7) turns it off. A bare config keeps monitoring on even with 1 stored.
    const struct {
        const char* name;
        bool openable;
        int64_t stored;  // -1: not stored
        bool enabled;
    } cases[] = {
        {"absent", true, -1, true},
        {"0", true, 0, true},
        {"1", true, 1, false},
        {"7", true, 7, false},
        {"entry unopenable", false, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The monitor is given either the temp-settings config or a bare JInetConfig. The switch
        // is always written through the temp-settings config, so the bare config must not see it.
        const std::shared_ptr<JInetConfig> config =
            c.openable ? testing::JTempSettings::config() : std::make_shared<JInetConfig>();
        const auto entry = testing::JTempSettings::config()->getPersistentContext().openLinkMonitorEntry();
        // Deleting first keeps a value from an earlier case out of this one; 2000 is the success
        // code every write is checked against.
        ASSERT_EQ(entry->deleteValue("DisableLinkMonitor").getCode(), 2000u);
        if (c.stored >= 0) {
            ASSERT_EQ(entry->setUInt32("DisableLinkMonitor", static_cast<uint32_t>(c.stored)).getCode(),
                      2000u);
        }
        const auto monitor = std::make_shared<JFakeLinkMonitor>();
        const auto listener = std::make_shared<JRecordingLinkListener>();
        monitor->addListener(listener);
        // Clearing after addListener leaves only the lines that initialize and the three
        // notifications log.
        log_.clear();

        monitor->initialize(config.get());
        notifyAll(*monitor);

        EXPECT_EQ(monitor->isEnabled(), c.enabled);
        // The state line comes first at level 1; the lost notification logs at level 5 and the
        // other two at level 1.
        std::vector<std::string> lines = {std::string("1 Link Connect Monitoring is ") +
                                          (c.enabled ? "Enabled" : "Disabled")};
        if (c.enabled) {
            lines.insert(lines.end(), {"1 LinkConnectNotify: connection established [Wireless]",
                                       "5 LinkConnectNotify: connection lost",
                                       "1 LinkConnectNotify: default route changed [VPN]"});
            EXPECT_EQ(listener->heard(), (std::vector<std::string>{"established 2", "lost", "route 4"}));
        } else {
            // A disabled monitor passes nothing to listeners and logs no notification lines.
            EXPECT_TRUE(listener->heard().empty());
        }
        EXPECT_EQ(logged(), lines);
    }
}

// The table covers 0-5, where 5 is itself "Unknown"; 7 and the largest uint32 also map to
// "Unknown".
TEST_F(JLinkConnectMonitorBaseTest, LinkKindsHaveNames) {
    const char* const names[] = {"Not connected", "Ethernet", "Wireless", "Cellular", "VPN", "Unknown"};
    for (uint32_t kind = 0; kind < 6; ++kind) {
        EXPECT_STREQ(getLinkKindName(kind), names[kind]);
    }
    EXPECT_STREQ(getLinkKindName(7), "Unknown");
    EXPECT_STREQ(getLinkKindName(0xFFFFFFFF), "Unknown");
    JFakeLinkMonitor monitor;
    EXPECT_EQ(monitor.getServiceId(), 407u);
    log_.clear();
    // No initialize is called here, yet the expected log still holds the notification line, with
    // kind 7 named "Unknown".
    monitor.notifyConnectionEstablished(7);
    EXPECT_EQ(logged(), std::vector<std::string>{"1 LinkConnectNotify: connection established [Unknown]"});
}

// "first" is added twice but hears once; "removed" hears nothing; "gone" is released before
// notifying, and the others are still reached.
TEST_F(JLinkConnectMonitorBaseTest, EachLiveListenerHearsOnceAndAGoneOneIsSkipped) {
    JFakeLinkMonitor monitor;
    const auto first = std::make_shared<JRecordingLinkListener>();
    auto gone = std::make_shared<JRecordingLinkListener>();
    const auto removed = std::make_shared<JRecordingLinkListener>();
    monitor.addListener(first);
    monitor.addListener(first);
    monitor.addListener(gone);
    monitor.addListener(removed);
    monitor.removeListener(removed);
    // Drops the test's only owning pointer, so the listener no longer exists when the notification
    // runs.
    gone.reset();

    monitor.notifyConnectionLost();

    EXPECT_EQ(first->heard(), std::vector<std::string>{"lost"});
    EXPECT_TRUE(removed->heard().empty());
    EXPECT_FALSE(monitor.isLinkConnected(0));
    // isLinkConnected answers from the fake's public connected field.
    monitor.connected = true;
    EXPECT_TRUE(monitor.isLinkConnected(0));
}

// A listener that leaves from its own call, as a listener being shut down may.
class LeavingListener : public JRecordingLinkListener, public std::enable_shared_from_this<LeavingListener> {
public:
    explicit LeavingListener(JFakeLinkMonitor& monitor) : monitor_(monitor) {}
    void linkConnectionLost() override {
        JRecordingLinkListener::linkConnectionLost();
        monitor_.removeListener(weak_from_this());
    }

private:
    JFakeLinkMonitor& monitor_;
};

// On the first notification, "leaving" removes itself while listeners are being called, yet
// "staying" still hears it. So removal during dispatch must not skip the next listener, and the
// second notification reaches only "staying".
TEST_F(JLinkConnectMonitorBaseTest, AListenerMayLeaveFromItsOwnCall) {
    JFakeLinkMonitor monitor;
    const auto leaving = std::make_shared<LeavingListener>(monitor);
    const auto staying = std::make_shared<JRecordingLinkListener>();
    monitor.addListener(leaving);
    monitor.addListener(staying);

    monitor.notifyConnectionLost();
    monitor.notifyConnectionLost();

    EXPECT_EQ(leaving->heard(), std::vector<std::string>{"lost"});
    EXPECT_EQ(staying->heard(), (std::vector<std::string>{"lost", "lost"}));
}

}  // namespace
}  // namespace sockets::jinet
