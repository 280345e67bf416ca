/*
 * Drives the accessibility client against a scripted peer application on a private bus and checks
 * what it lists, reads, writes and presses, and how it fails. Each test gets a fresh fixture:
 * SetUp starts the peer and its bus, then builds a client on the peer's address whose clock is the
 * fixture's now field. Because of that clock, time moves for the client only when a test advances
 * now. Elements are looked up by the peer's names. Some tests check the peer's own output or call
 * count to prove what reached it or did not.
 */
#include "platform/desktop/AtspiClient.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/desktop/AccessibilityBus.h"
#include "platform/desktop/testing/ScopedVariable.h"
#include "platform/desktop/testing/ScriptedAtspiPeer.h"

namespace platform::desktop {
namespace {

using testing::peerPath;
using testing::ScriptedAtspiPeer;

// Only the time-out test waits it out, once; every other answer must come within it on a machine whose
// cores are all busy, where the scripted peer's answers took over 300 ms.
constexpr std::chrono::milliseconds kTestTimeout{2000};
// The quiet period in microseconds, 5 s, the same length as AtspiConnection::kQuietPeriod; the
// time-out test steps now up to it by hand.
constexpr uint64_t kQuietMicroseconds = 5000000;

class AtspiClientTest : public ::testing::Test {
protected:
    // An assert in SetUp ends the test before its body runs, and the bus's and the peer's output
    // are printed to tell why the start failed.
    void SetUp() override {
        ASSERT_TRUE(peer.start()) << peer.bus().output() << peer.peer().output();
        client = std::make_unique<AtspiClient>(
            peer.address(), nullptr, [this] { return now; }, kTestTimeout);
    }

    // Turns a name of the peer's objects into the element handle the client takes.
    AxElement element(const char* name) const { return peer.element(name); }
    // Reads one attribute of a named element through the client and leaves judging the result code
    // to the test.
    AxError read(const char* name, const char* attribute, AxValue& value) {
        return client->copyAttributeValue(element(name), attribute, value);
    }

    ScriptedAtspiPeer peer;
    uint64_t now = 1;  // the client's clock, microseconds
    // Built in SetUp once the peer has started, from the peer's address.
    std::unique_ptr<AtspiClient> client;
};

TEST_F(AtspiClientTest, ListsTheApplicationsWindowsAndShowsThoseTheWindowManagerShows) {
    // An application element is made from the process id alone; the index 0 and count 99999 asked
    // for below take every window.
    const AxElement application = client->applicationElement(peer.pid());
    std::vector<AxElement> children;
    // Every window the application has open, whether the toolkit shows it or not.
    ASSERT_EQ(AxError::kSuccess, client->copyAttributeValues(application, "AXWindows", 0, 99999, children));
    EXPECT_EQ((std::vector<AxElement>{element("shown"), element("hidden")}), children);
    // No window manager shows the peer's windows: the toolkit's showing state alone makes none shown.
    ASSERT_EQ(AxError::kSuccess, client->copyAttributeValues(application, "AXChildren", 0, 99999, children));
    EXPECT_TRUE(children.empty());
    // Only an application has windows.
    EXPECT_EQ(AxError::kIllegalArgument,
              client->copyAttributeValues(element("shown"), "AXWindows", 0, 9, children));

    // A range of children starting at index 1 and at most 2 long gives the window's second and
    // third children. An index of 9, past its last child, gives success with an empty list rather
    // than an error.
    ASSERT_EQ(AxError::kSuccess, client->copyAttributeValues(element("shown"), "AXChildren", 1, 2, children));
    ASSERT_EQ(2u, children.size());
    EXPECT_EQ(element("allday"), children[0]);
    EXPECT_EQ(element("start"), children[1]);
    EXPECT_EQ(AxError::kSuccess, client->copyAttributeValues(element("shown"), "AXChildren", 9, 2, children));
    EXPECT_TRUE(children.empty());
}

// Each row names an element, an attribute, the result expected and, on success, the value. The
// rows cover a text area, a check state, a date, a menu shortcut and an object the peer does not
// have.
TEST_F(AtspiClientTest, ReadsAttributesAndTheirFailures) {
    const struct {
        const char* element;
        const char* attribute;
        AxError result;
        AxValue value;
    } cases[] = {
        {"root", "AXRole", AxError::kSuccess, std::string("AXApplication")},
        {"shown", "AXRole", AxError::kSuccess, std::string("AXWindow")},
        {"shown", "AXMain", AxError::kSuccess, true},
        {"shown", "AXIdentifier", AxError::kNoValue, {}},
        {"body", "AXRole", AxError::kSuccess, std::string("AXTextArea")},
        {"body", "AXRoleDescription", AxError::kSuccess, std::string("text entry area")},
        {"body", "AXIdentifier", AxError::kSuccess, std::string("body")},
        {"body", "AXValue", AxError::kSuccess, std::string("hello world")},
        {"body", "AXSelectedTextRange", AxError::kSuccess, AxRange{5, 0}},
        {"body", "AXFocused", AxError::kSuccess, false},
        {"body", "AXMenuItemCmdChar", AxError::kAttributeUnsupported, {}},
        {"allday", "AXValue", AxError::kSuccess, int64_t{1}},
        {"allday", "AXSelectedTextRange", AxError::kAttributeUnsupported, {}},
        {"start", "AXValue", AxError::kSuccess, AxDate{1700000000}},
        {"save", "AXValue", AxError::kNoValue, {}},
        {"save", "AXMenuItemCmdChar", AxError::kSuccess, std::string("<Control>s")},
        {"save", "AXUnheardOf", AxError::kAttributeUnsupported, {}},
        {"nothing", "AXRole", AxError::kInvalidElement, {}},
        {"nothing", "AXSelectedTextRange", AxError::kInvalidElement, {}},
    };
    for (const auto& c : cases) {
        // The trace names the row, so a failure tells which element and attribute broke.
        SCOPED_TRACE(std::string(c.element) + " " + c.attribute);
        AxValue value;
        ASSERT_EQ(c.result, read(c.element, c.attribute, value));
        // Failing rows leave value unchecked, so their {} value, a default AxValue, is never
        // compared.
        if (c.result == AxError::kSuccess) {
            EXPECT_EQ(c.value, value);
        }
    }
}

// Writes the selection, focus, values and a press, and checks each by reading back or by what the
// peer logs.
TEST_F(AtspiClientTest, WritesSelectionFocusValuesAndPresses) {
    AxValue value;
    ASSERT_EQ(AxError::kSuccess,
              client->setAttributeValue(element("body"), "AXSelectedTextRange", AxRange{2, 3}));
    // The peer logs the method it got. The first write, made while only a caret sits at 5, is
    // expected as Text.AddSelection; the next, over the selection from 2 of length 3, as
    // Text.SetSelection.
    EXPECT_TRUE(peer.peer().waitForText("Text.AddSelection"));
    ASSERT_EQ(AxError::kSuccess, read("body", "AXSelectedTextRange", value));
    EXPECT_EQ(AxValue(AxRange{2, 3}), value);
    ASSERT_EQ(AxError::kSuccess,
              client->setAttributeValue(element("body"), "AXSelectedTextRange", AxRange{1, 4}));
    EXPECT_TRUE(peer.peer().waitForText("Text.SetSelection"));
    ASSERT_EQ(AxError::kSuccess,
              client->setAttributeValue(element("body"), "AXSelectedTextRange", AxRange{4, 0}));
    ASSERT_EQ(AxError::kSuccess, read("body", "AXSelectedTextRange", value));
    EXPECT_EQ(AxValue(AxRange{4, 0}), value);
    // The text is still "hello world", 11 characters. A start of 120 lies past its end, and 10
    // with length 5 ends at 15, also past it, so both are refused.
    EXPECT_EQ(AxError::kIllegalArgument,
              client->setAttributeValue(element("body"), "AXSelectedTextRange", AxRange{120, 0}));
    EXPECT_EQ(AxError::kIllegalArgument,
              client->setAttributeValue(element("body"), "AXSelectedTextRange", AxRange{10, 5}));

    // No window of the peer's is active (it has none on a display): the toolkit is not asked to focus the
    // body, which would bring its window in front.
    EXPECT_EQ(AxError::kFailure, client->setAttributeValue(element("body"), "AXFocused", true));
    // The refused focus left the body unfocused.
    ASSERT_EQ(AxError::kSuccess, read("body", "AXFocused", value));
    EXPECT_EQ(AxValue(false), value);

    ASSERT_EQ(AxError::kSuccess,
              client->setAttributeValue(element("body"), "AXValue", std::string("new text")));
    ASSERT_EQ(AxError::kSuccess, read("body", "AXValue", value));
    EXPECT_EQ(AxValue(std::string("new text")), value);
    // A date is written and read back as the same count of seconds.
    ASSERT_EQ(AxError::kSuccess, client->setAttributeValue(element("start"), "AXValue", AxDate{1800000000}));
    ASSERT_EQ(AxError::kSuccess, read("start", "AXValue", value));
    EXPECT_EQ(AxValue(AxDate{1800000000}), value);

    EXPECT_EQ(AxError::kSuccess, client->performAction(element("save"), "AXPress"));
    EXPECT_TRUE(peer.peer().waitForText("pressed save"));
    // The body has no press action. The check after it proves the refused focus request never
    // reached the peer as GrabFocus.
    EXPECT_EQ(AxError::kActionUnsupported, client->performAction(element("body"), "AXPress"));
    EXPECT_EQ(std::string::npos, peer.peer().output().find("GrabFocus"));
}

TEST_F(AtspiClientTest, TellsWhatCanBeSet) {
    const struct {
        const char* element;
        const char* attribute;
        bool settable;
    } cases[] = {
        {"body", "AXValue", true},   {"body", "AXSelectedTextRange", true},
        {"body", "AXFocused", true}, {"start", "AXValue", true},
        {"save", "AXValue", false},  {"save", "AXFocused", false},
        {"body", "AXRole", false},   {"shown", "AXMain", true},
        {"body", "AXMain", false},   {"allday", "AXSelectedTextRange", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.attribute);
        // Starts at the opposite of the expected answer, so a call that leaves the flag untouched
        // fails the test.
        bool settable = !c.settable;
        EXPECT_EQ(AxError::kSuccess, client->isAttributeSettable(element(c.element), c.attribute, settable));
        EXPECT_EQ(c.settable, settable);
    }
}

TEST_F(AtspiClientTest, NeverAsksItsOwnOrAnUnknownProcess) {
    AxValue value;
    // The test's own process, process 1 and process 0 must all give kInvalidElement, even for the
    // role.
    for (const pid_t pid : {::getpid(), pid_t{1}, pid_t{0}}) {
        SCOPED_TRACE(pid);
        EXPECT_EQ(AxError::kInvalidElement,
                  client->copyAttributeValue(client->applicationElement(pid), "AXRole", value));
    }
}

TEST_F(AtspiClientTest, ATimeOutQuietensTheApplicationForAWhile) {
    AxValue value;
    // The hang object never answers, so this read waits out the whole 2 s time-out.
    EXPECT_EQ(AxError::kCannotComplete, read("hang", "AXRole", value));
    // The peer's call count after the time-out; the reads that follow must not raise it while the
    // application is quiet.
    const size_t calls = peer.calls();
    // Another element of the same application is quiet too and is answered without a call.
    EXPECT_EQ(AxError::kCannotComplete, read("body", "AXRole", value));
    EXPECT_EQ(calls, peer.calls());

    // Quiet began at now = 1 and lasts until 1 + 5000000 = 5000001. Here now is 5000000, one
    // microsecond short, so the read still makes no call.
    now += kQuietMicroseconds - 1;
    EXPECT_EQ(AxError::kCannotComplete, read("body", "AXValue", value));
    EXPECT_EQ(calls, peer.calls());
    // At 5000001 the quiet period is over, and the peer is asked again.
    now += 1;
    EXPECT_EQ(AxError::kSuccess, read("body", "AXValue", value));
}

// An element handle taken before its peer stops names nothing afterwards. Reads through it, and
// through the application's process, give kInvalidElement rather than a time-out.
TEST_F(AtspiClientTest, AGoneApplicationIsAnInvalidElement) {
    const AxElement body = element("body");
    peer.peer().stop();
    AxValue value;
    EXPECT_EQ(AxError::kInvalidElement, client->copyAttributeValue(body, "AXRole", value));
    EXPECT_EQ(AxError::kInvalidElement, client->copyAttributeValue(body, "AXSelectedTextRange", value));
    EXPECT_EQ(AxError::kInvalidElement,
              client->copyAttributeValue(client->applicationElement(peer.pid()), "AXRole", value));
}

// A bus address with no socket behind it: no connection can be made, so a read gives
// kCannotComplete.
TEST(AtspiClientWithoutBusTest, ABusLeadingNowhereCannotComplete) {
    const std::string nowhere = "unix:path=/nonexistent/at-spi/bus";
    AtspiClient client(nowhere, nullptr);
    AxValue value;
    EXPECT_EQ(AxError::kCannotComplete,
              client.copyAttributeValue(AxElement{2, ":1.1", peerPath("root")}, "AXRole", value));

    // Sets AT_SPI_BUS_ADDRESS for this scope only; AccessibilityBus is expected to take its
    // address from it and to find that bus unusable.
    const testing::ScopedVariable variable("AT_SPI_BUS_ADDRESS", nowhere);
    AccessibilityBus bus(nullptr);
    EXPECT_EQ(nowhere, bus.address());
    EXPECT_FALSE(bus.isUsable());
}

}  // namespace
}  // namespace platform::desktop
