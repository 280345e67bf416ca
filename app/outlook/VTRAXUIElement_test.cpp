/*
 * Tests VTRAXUIElement against a scripted AT-SPI peer through a real AtspiClient, which setClient
 * installs so that every wrapper call reaches it. The client reads its time from the fixture's now
 * field, so a test can move the clock without waiting. The tests cover the texts for error codes
 * and the per-wrapper cache of first reads. They also check that empty results are kept while
 * failures are asked again after a quiet period, which failed reads are logged, and that writes
 * and actions reach the peer.
 */
#include "app/outlook/VTRAXUIElement.h"

#include <gtest/gtest.h>

#include "app/core/AppLog.h"
#include "app/outlook/VTRAXUIElementWrapper.h"
#include "platform/desktop/AtspiClient.h"
#include "platform/desktop/testing/ScriptedAtspiPeer.h"

namespace app::outlook {
namespace {

using platform::desktop::AtspiClient;
using platform::desktop::AxDate;
using platform::desktop::AxElement;
using platform::desktop::AxError;
using platform::desktop::AxRange;
using platform::desktop::AxValue;
using platform::desktop::testing::peerPath;

// Bounds each peer call, so the hanging element fails after 300 ms instead of stalling the test.
constexpr std::chrono::milliseconds kTestTimeout{300};
// Five seconds of client time: the pause after a failed read before the element is asked again.
constexpr uint64_t kQuietMicroseconds = 5000000;

// Codes without a known text, here -25200 and 0, still give the prefix and code followed by a
// space.
TEST(VTRAXUIElementTest, ErrorTexts) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {-25205, "AXError -25205 The specified AXUIElementRef does not support the specified attribute."},
        {-25212, "AXError -25212 The specified attribute does not have a value."},
        {-25208, "AXError -25208 The process does not fully support the accessibility API."},
        {-25204, "AXError -25204 The function cannot complete because messaging has failed in some way."},
        {-25202, "AXError -25202 The AXUIElementRef is invalid."},
        {-25201, "AXError -25201 One or more of the arguments is an illegal value."},
        {-25200, "AXError -25200 "},
        {0, "AXError 0 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.text, VTRAXUIElement::getStringFromReturnError(c.code));
    }
}

// Elements of the scripted peer through the real client, installed for the wrapper.
class VTRAXUIElementPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.start()) << peer.bus().output() << peer.peer().output();
        // The client has no log sink. Its clock lambda returns now by reference capture, so
        // changes to now are seen at once.
        client = std::make_shared<AtspiClient>(
            peer.address(), nullptr, [this] { return now; }, kTestTimeout);
        VTRAXUIElementWrapper::setClient(client);
    }
    // Removes the installed client so later tests fall back to the desktop's client.
    void TearDown() override { VTRAXUIElementWrapper::setClient(nullptr); }

    AxElement handle(const char* name) const { return peer.element(name); }
    VTRAXUIElementPtr element(const char* name) { return VTRAXUIElement::initWithElementRef(handle(name)); }

    platform::desktop::testing::ScriptedAtspiPeer peer;
    uint64_t now = 1;  // the client's clock, microseconds
    std::shared_ptr<AtspiClient> client;
};

TEST_F(VTRAXUIElementPeerTest, CachesTheFirstReadForTheWrappersLife) {
    const VTRAXUIElementPtr body = element("body");
    ASSERT_EQ(AxValue(std::string("hello world")), body->valueString());
    // Written through the client, not the wrapper, so the existing wrapper's cache is bypassed.
    ASSERT_EQ(AxError::kSuccess, client->setAttributeValue(handle("body"), "AXValue", std::string("edited")));
    EXPECT_EQ(AxValue(std::string("hello world")), body->valueString());
    EXPECT_EQ(AxValue(std::string("edited")), element("body")->valueString());

    // No conversion: each cache holds the value as read.
    EXPECT_EQ(AxValue(AxDate{1700000000}), element("start")->valueString());
    EXPECT_EQ(AxValue(int64_t{1}), element("allday")->valueNumber());
    EXPECT_EQ(AxValue(std::string("AXTextArea")), body->role());
    EXPECT_EQ(AxValue(std::string("text entry area")), body->roleDescription());
    EXPECT_EQ(AxValue(std::string("body")), body->identifier());
}

TEST_F(VTRAXUIElementPeerTest, KeepsEmptyChildrenButAsksAgainAfterAFailure) {
    const VTRAXUIElementPtr body = element("body");
    ASSERT_TRUE(body->childs().has_value());
    EXPECT_TRUE(body->childs()->empty());
    // The peer's call count shows the second read of the empty list never reached the peer.
    const size_t calls = peer.calls();
    EXPECT_TRUE(body->childs()->empty());
    EXPECT_EQ(calls, peer.calls());

    const VTRAXUIElementPtr window = VTRAXUIElement::initWithElementRef(handle("shown"));
    ASSERT_TRUE(window->childs().has_value());
    // The shown window has five children, and its first child is the body element.
    ASSERT_EQ(5u, window->childs()->size());
    EXPECT_EQ(handle("body"), window->childs()->front()->elementRef());

    const VTRAXUIElementPtr hang = element("hang");
    core::AppLog::Capture log;
    // A read that times out gives no value and logs two lines: the failed read and the code's
    // text.
    EXPECT_FALSE(hang->childs().has_value());
    EXPECT_EQ((std::vector<std::string>{
                  "Error -25204 reading childs",
                  "AXError -25204 The function cannot complete because messaging has failed in some way."}),
              log.lines());
    // The application stays quiet for a while: asked again only after it.
    now += kQuietMicroseconds;
    const size_t before = peer.calls();
    EXPECT_FALSE(hang->childs().has_value());
    // After the quiet period the read reaches the peer again, as its call count grows.
    EXPECT_LT(before, peer.calls());
}

TEST_F(VTRAXUIElementPeerTest, LogsFailedReadsButNotAMissingIdentifier) {
    core::AppLog::Capture log;
    // The shown window has no identifier, and that absence is not logged.
    EXPECT_FALSE(element("shown")->identifier().has_value());
    EXPECT_TRUE(log.lines().empty());

    // An unsupported range reads as an empty AxRange, logged with -25205. A missing value gives no
    // value, logged with -25212.
    EXPECT_EQ(AxRange{}, element("allday")->selectedTextRange());
    EXPECT_FALSE(element("save")->valueString().has_value());
    EXPECT_EQ((std::vector<std::string>{
                  "Error -25205 reading attribute AXSelectedTextRange",
                  "AXError -25205 The specified AXUIElementRef does not support the specified attribute.",
                  "Error -25212 reading attribute AXValue",
                  "AXError -25212 The specified attribute does not have a value."}),
              log.lines());
}

TEST_F(VTRAXUIElementPeerTest, WritesLiveAttributes) {
    const VTRAXUIElementPtr body = element("body");
    // The body starts with a caret at 5; the write of {2, 3} is read back by the same wrapper.
    EXPECT_EQ((AxRange{5, 0}), body->selectedTextRange());
    body->setSelectedTextRange(AxRange{2, 3});
    EXPECT_EQ((AxRange{2, 3}), body->selectedTextRange());
    EXPECT_TRUE(element("shown")->isMain());

    core::AppLog::Capture log;
    // No window is active without a window manager: focusing would present the body's window.
    body->setFocused(true);
    EXPECT_FALSE(body->focused());
    // Focusing fails with -25200, and unfocusing an element that was never focused is refused with
    // -25201.
    EXPECT_TRUE(log.contains("Error -25200 setting attribute AXFocused to 1"));
    body->setFocused(false);
    EXPECT_TRUE(log.contains("Error -25201 setting attribute AXFocused to 0"));

    // The cache takes a value the element cannot.
    const VTRAXUIElementPtr save = element("save");
    save->setValueString(std::string("typed"));
    EXPECT_EQ(AxValue(std::string("typed")), save->valueString());
    // A fresh wrapper reads the element itself, which still has no value.
    EXPECT_FALSE(element("save")->valueString().has_value());

    save->press();
    // The press is confirmed by the peer's own output, not by a return value.
    EXPECT_TRUE(peer.peer().waitForText("pressed save"));
    EXPECT_EQ(AxValue(std::string("<Control>s")), save->menuItemCommandCharacter());
}

}  // namespace
}  // namespace app::outlook
