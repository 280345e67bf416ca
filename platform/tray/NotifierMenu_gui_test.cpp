/*
 * Calls the exported menu over the session bus the way a tray host does, on a fixture that exports
 * three entries at one path on its own connection. SetUp opens the bus and exports the menu. Each
 * test sends its calls through call(), which prints the reply, or the error text behind "error: ".
 * TearDown withdraws the menu before it drops the connection. The first test checks each protocol
 * method's reply. The second checks that clicks run entry functions, including one that destroys
 * the menu from inside its own click.
 */
#include "platform/tray/NotifierMenu.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/tray/testing/SessionBusCall.h"

namespace platform::tray {
namespace {

constexpr char kPath[] = "/test/Menu";
constexpr char kMenuInterface[] = "com.canonical.dbusmenu";

// The menu on the session bus, called over the bus as a tray host calls it.
class NotifierMenuGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        ASSERT_NE(nullptr, bus_);
        std::string failure;
        // "Save_As" carries an underscore that the layout replies show doubled as "Save__As";
        // "Quit" resets menu_, so the menu is destroyed while it handles its own click.
        menu_ = NotifierMenu::exportOn(bus_, kPath,
                                       {{"Open", [this] { chosen_.push_back("Open"); }},
                                        {"Save_As", [this] { chosen_.push_back("Save_As"); }},
                                        {"Quit", [this] { menu_.reset(); }}},
                                       failure);
        // A null menu comes with failure set, so a failed export says why.
        ASSERT_NE(nullptr, menu_) << failure;
    }
    void TearDown() override {
        // menu_ may already be null after the Quit click, and reset() on null does nothing; the
        // menu is withdrawn while the fixture still holds the connection.
        menu_.reset();
        g_object_unref(bus_);
    }

    // The printed reply of a call on the menu, or "error: <message>".
    std::string call(const char* interface, const char* method, GVariant* parameters) {
        // The call is addressed to the fixture's own unique name, so the menu exported in this
        // process is what answers.
        testing::BusReply reply = testing::callOnSessionBus(g_dbus_connection_get_unique_name(bus_), kPath,
                                                            interface, method, parameters);
        if (reply.value == nullptr) {
            return "error: " + reply.error;
        }
        // Printed with only the type annotations the text needs, the form the expected replies are
        // written in, e.g. "@av []" or "uint32 3".
        gchar* printed = g_variant_print(reply.value, FALSE);
        std::string text = printed;
        g_free(printed);
        g_variant_unref(reply.value);
        return text;
    }

    GDBusConnection* bus_ = nullptr;  // owned reference
    std::unique_ptr<NotifierMenu> menu_;
    std::vector<std::string> chosen_;  // the entries clicked, in order
};

TEST_F(NotifierMenuGuiTest, AnswersTheProtocolsQuestionsAboutItsEntries) {
    // The root is 0 and the entries are 1 to 3, so ids 4, 5, 7 and 9 are unknown: GetLayout,
    // AboutToShow and Event refuse them, GetGroupProperties leaves 7 out of its reply, and
    // AboutToShowGroup returns 9 in its second array.
    const struct {
        const char* what;
        const char* method;
        const char* parameters;  // a GVariant text
        std::string reply;
    } cases[] = {
        {"the whole layout", "GetLayout", "(0, -1, @as [])",
         "(1, (0, {'children-display': <'submenu'>}, [<(1, {'label': <'Open'>, 'enabled': <true>, "
         "'visible': <true>}, @av [])>, <(2, {'label': <'Save__As'>, 'enabled': <true>, 'visible': <true>}, "
         "@av [])>, <(3, {'label': <'Quit'>, 'enabled': <true>, 'visible': <true>}, @av [])>]))"},
        {"the root alone, one property", "GetLayout", "(0, 0, ['label'])", "(1, (0, {}, []))"},
        {"one entry", "GetLayout", "(2, -1, ['label'])", "(1, (2, {'label': <'Save__As'>}, []))"},
        {"an unknown parent", "GetLayout", "(4, -1, @as [])", "error: No menu entry with id 4"},
        {"some entries' labels", "GetGroupProperties", "([1, 7], ['label'])",
         "([(1, {'label': <'Open'>})],)"},
        {"one property", "GetProperty", "(1, 'enabled')", "(<true>,)"},
        {"a property it does not have", "GetProperty", "(1, 'icon-name')",
         "error: No property icon-name on menu entry 1"},
        {"before showing", "AboutToShow", "(0,)", "(false,)"},
        {"before showing an unknown entry", "AboutToShow", "(9,)", "error: No menu entry with id 9"},
        {"before showing a group", "AboutToShowGroup", "([0, 9],)", "([], [9])"},
        {"an event other than a click", "Event", "(1, 'hovered', <0>, uint32 0)", "()"},
        {"a click on the root", "Event", "(0, 'clicked', <0>, uint32 0)", "()"},
        {"a click on an unknown entry", "Event", "(5, 'clicked', <0>, uint32 0)",
         "error: No menu entry with id 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string reply =
            call(kMenuInterface, c.method, g_variant_parse(nullptr, c.parameters, nullptr, nullptr, nullptr));
        // rfind from position 0 tests only the prefix; substr(7) skips the 7 characters of "error:
        // ", so the match is on the message alone.
        if (c.reply.rfind("error: ", 0) == 0) {
            // The bus puts the error's name before the message.
            EXPECT_NE(std::string::npos, reply.find(c.reply.substr(7))) << reply;
        } else {
            EXPECT_EQ(c.reply, reply);
        }
    }
    // No case ran an entry: 'hovered' on entry 1, a click on the root and clicks on unknown ids
    // choose nothing.
    EXPECT_TRUE(chosen_.empty());
    // Version is read through the standard properties interface, not through the menu's own
    // methods.
    EXPECT_EQ("(<uint32 3>,)", call("org.freedesktop.DBus.Properties", "Get",
                                    g_variant_new("(ss)", kMenuInterface, "Version")));
}

TEST_F(NotifierMenuGuiTest, AClickRunsTheEntryOnceTheHostIsAnswered) {
    EXPECT_EQ("()", call(kMenuInterface, "Event",
                         g_variant_new("(isvu)", 1, "clicked", g_variant_new_int32(0), 0u)));
    // Id 2 runs "Save_As", and the unknown id 5 comes back in the reply's list while the call
    // still succeeds.
    EXPECT_EQ("([5],)", call(kMenuInterface, "EventGroup",
                             g_variant_parse(
                                 nullptr, "([(2, 'clicked', <0>, uint32 0), (5, 'clicked', <0>, uint32 0)],)",
                                 nullptr, nullptr, nullptr)));
    EXPECT_EQ((std::vector<std::string>{"Open", "Save_As"}), chosen_);

    // An entry whose function withdraws the menu: the host has its answer, and the menu is gone.
    EXPECT_EQ("()", call(kMenuInterface, "Event",
                         g_variant_new("(isvu)", 3, "clicked", g_variant_new_int32(0), 0u)));
    // Quit's function reset menu_ from inside the click handler, after the host had its answer.
    EXPECT_EQ(nullptr, menu_);
    // Once withdrawn, the path answers no call, so even a request for the whole layout fails.
    EXPECT_NE(std::string::npos, call(kMenuInterface, "GetLayout",
                                      g_variant_parse(nullptr, "(0, -1, @as [])", nullptr, nullptr, nullptr))
                                     .find("error: "));
}

}  // namespace
}  // namespace platform::tray
