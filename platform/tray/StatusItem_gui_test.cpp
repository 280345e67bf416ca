#include "platform/tray/StatusItem.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/tray/StatusIconFallback.h"
#include "platform/tray/testing/SessionBusCall.h"
#include "platform/tray/testing/ShownMenu.h"
#include "platform/tray/testing/TrayIconClick.h"
#include "tests/support/MainContextWait.h"
#include "tests/support/TrayHostProcess.h"

namespace platform::tray {
namespace {

class StatusItemGuiTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

    StatusItem::Config config() {
        StatusItem::Config config;
        config.id = "palvo-tray-test";
        config.iconName = "plv-icon";
        config.title = "Palvo Scheduler";
        for (const char* label :
             {"Open Palvo Scheduler", "Preferences…", "About Palvo Scheduler", "Help", "Quit"}) {
            config.menu.push_back({label, [this, label] { chosen_.push_back(label); }});
        }
        config.toggle = [this] { chosen_.push_back("toggle"); };
        return config;
    }

    // A call on the session bus answered while the main context runs, so the item in this process can
    // answer it; none on an error.
    GVariant* call(const std::string& name, const std::string& path, const char* interface,
                   const char* method, GVariant* parameters) {
        return testing::callOnSessionBus(name, path, interface, method, parameters).value;
    }

    GVariant* property(const std::string& name, const std::string& path, const char* interface,
                       const char* key) {
        GVariant* reply =
            call(name, path, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interface, key));
        if (reply == nullptr) {
            return nullptr;
        }
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        g_variant_unref(reply);
        return value;
    }

    std::string textProperty(const std::string& name, const std::string& path, const char* key) {
        GVariant* value = property(name, path, "org.kde.StatusNotifierItem", key);
        std::string text = value != nullptr ? g_variant_get_string(value, nullptr) : "";
        if (value != nullptr) {
            g_variant_unref(value);
        }
        return text;
    }

    // The watcher's items, "<bus name><object path>".
    std::vector<std::string> registeredItems() {
        GVariant* value = property("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                   "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems");
        std::vector<std::string> items;
        if (value != nullptr) {
            GVariantIter iter;
            g_variant_iter_init(&iter, value);
            for (const gchar* item; g_variant_iter_next(&iter, "&s", &item);) {
                items.emplace_back(item);
            }
            g_variant_unref(value);
        }
        return items;
    }

    // Starts an XEmbed tray on host and makes the item on it.
    void makeOnXEmbedTray(qdtest::TrayHostProcess& host, std::unique_ptr<StatusItem>& item) {
        ASSERT_TRUE(host.startXEmbedTray()) << host.output();
        ASSERT_TRUE(qdtest::runMainContextUntil([] {
            return StatusIconFallback::trayPresent(gdk_screen_get_default());
        })) << host.output();
        item = std::make_unique<StatusItem>(config(),
                                            [this](const std::string& line) { logged_.push_back(line); });
        ASSERT_EQ(StatusItem::Kind::kTrayIcon, item->kind());
    }

    std::vector<std::string> chosen_;  // the entries chosen and toggles, in order
    std::vector<std::string> logged_;  // the item's log lines
};

// The labels of the menu's entries, in order.
std::vector<std::string> labels(GtkMenu* menu) {
    std::vector<std::string> labels;
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* each = items; each != nullptr; each = each->next) {
        labels.emplace_back(gtk_menu_item_get_label(GTK_MENU_ITEM(each->data)));
    }
    g_list_free(items);
    return labels;
}

// Presses and releases the keys, in order, through the X server: they go to the window that holds the
// keyboard, a shown menu.
void pressKeys(const std::vector<KeySym>& keys) {
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    for (const KeySym key : keys) {
        const KeyCode code = XKeysymToKeycode(display, key);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
    }
    XFlush(display);
}

// Destroys the X window of toplevel from another X client, as `xdotool windowclose` does, and waits until
// the toolkit has taken the widget down. Left alone, the toolkit ends the program on the errors of the
// requests it sent for the window before it learnt of its end; the application ignores them (a layer above
// this one), and here a trap does.
void destroyFromAnotherClient(GtkWidget* toplevel) {
    bool destroyed = false;
    const gulong handler = g_signal_connect_swapped(
        toplevel, "destroy", G_CALLBACK(+[](bool* flag) { *flag = true; }), &destroyed);
    GdkDisplay* display = gtk_widget_get_display(toplevel);
    gdk_x11_display_error_trap_push(display);
    Display* other = XOpenDisplay(DisplayString(GDK_DISPLAY_XDISPLAY(display)));
    ASSERT_NE(nullptr, other);
    XDestroyWindow(other, gdk_x11_window_get_xid(gtk_widget_get_window(toplevel)));
    XCloseDisplay(other);
    const bool done = qdtest::runMainContextUntil([&] { return destroyed; });
    gdk_display_sync(display);
    gdk_x11_display_error_trap_pop_ignored(display);
    if (!done) {
        g_signal_handler_disconnect(toplevel, handler);
    }
    ASSERT_TRUE(done);
}

TEST_F(StatusItemGuiTest, WithoutATrayHostShowsNothingAndSaysSo) {
    StatusItem item(config(), [this](const std::string& line) { logged_.push_back(line); });
    EXPECT_EQ(StatusItem::Kind::kNone, item.kind());
    EXPECT_EQ(std::vector<std::string>{"Status item: no tray host on this desktop"}, logged_);
    EXPECT_FALSE(item.geometry());
}

TEST_F(StatusItemGuiTest, OnAWatcherRegistersTheIconActiveWithItsMenuAndRunsTheChosenEntry) {
    qdtest::TrayHostProcess host;
    ASSERT_TRUE(host.startWatcher()) << host.output();
    StatusItem item(config(), [this](const std::string& line) { logged_.push_back(line); });
    ASSERT_EQ(StatusItem::Kind::kIndicator, item.kind());
    EXPECT_TRUE(logged_.empty());

    std::vector<std::string> items;
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return !(items = registeredItems()).empty(); }))
        << host.output();
    ASSERT_EQ(1u, items.size());
    const std::string name = items[0].substr(0, items[0].find('/'));
    const std::string path = items[0].substr(name.size());
    EXPECT_EQ("plv-icon", textProperty(name, path, "IconName"));
    EXPECT_EQ("Active", textProperty(name, path, "Status"));

    GVariant* menuPath = property(name, path, "org.kde.StatusNotifierItem", "Menu");
    ASSERT_NE(nullptr, menuPath);
    const std::string menu = g_variant_get_string(menuPath, nullptr);
    g_variant_unref(menuPath);
    GVariant* layout = call(name, menu, "com.canonical.dbusmenu", "GetLayout",
                            g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    ASSERT_NE(nullptr, layout);
    GVariant* root = g_variant_get_child_value(layout, 1);
    GVariant* children = g_variant_get_child_value(root, 2);
    std::vector<std::string> labels;
    std::vector<int> ids;
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        GVariant* boxed = g_variant_get_child_value(children, i);
        GVariant* child = g_variant_get_variant(boxed);
        gint32 id = 0;
        g_variant_get_child(child, 0, "i", &id);
        GVariant* properties = g_variant_get_child_value(child, 1);
        const gchar* label = nullptr;
        if (g_variant_lookup(properties, "label", "&s", &label)) {
            labels.emplace_back(label);
            ids.push_back(id);
        }
        g_variant_unref(properties);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(root);
    g_variant_unref(layout);
    EXPECT_EQ((std::vector<std::string>{"Open Palvo Scheduler", "Preferences…", "About Palvo Scheduler",
                                        "Help", "Quit"}),
              labels);

    ASSERT_FALSE(ids.empty());
    GVariant* reply = call(name, menu, "com.canonical.dbusmenu", "Event",
                           g_variant_new("(isvu)", ids[0], "clicked", g_variant_new_int32(0), 0u));
    if (reply != nullptr) {
        g_variant_unref(reply);
    }
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return !chosen_.empty(); }));
    EXPECT_EQ(std::vector<std::string>{"Open Palvo Scheduler"}, chosen_);
}

// The item works on the connection it holds: it is named to a watcher that is there when it is made and to
// every watcher that comes up later, and hears each one take it.
TEST_F(StatusItemGuiTest, EveryWatcherThatComesUpIsGivenTheItem) {
    auto first = std::make_unique<qdtest::TrayHostProcess>();
    ASSERT_TRUE(first->startWatcher()) << first->output();
    StatusItem item(config(), [this](const std::string& line) { logged_.push_back(line); });
    ASSERT_EQ(StatusItem::Kind::kIndicator, item.kind());
    const std::vector<std::string> took{"Status item: the tray host took the item"};
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return !logged_.empty(); })) << first->output();
    EXPECT_EQ(took, logged_);
    const std::vector<std::string> before = registeredItems();
    ASSERT_EQ(1u, before.size());

    first.reset();
    // The bus frees the name once it has seen the first watcher go.
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return registeredItems().empty(); }));
    logged_.clear();
    qdtest::TrayHostProcess second;
    ASSERT_TRUE(second.startWatcher()) << second.output();
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return !logged_.empty(); })) << second.output();
    EXPECT_EQ(took, logged_);
    EXPECT_EQ(before, registeredItems());
}

TEST_F(StatusItemGuiTest, OnAnXEmbedTrayShowsOneIconWhoseLeftClickToggles) {
    qdtest::TrayHostProcess host;
    std::unique_ptr<StatusItem> item;
    ASSERT_NO_FATAL_FAILURE(makeOnXEmbedTray(host, item));
    // The tray may still be laying the icon out: the click waits until it is done.
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return testing::clickTrayIcon(item->geometry()); }));
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return !chosen_.empty(); }));
    EXPECT_EQ(std::vector<std::string>{"toggle"}, chosen_);
    EXPECT_TRUE(logged_.empty());
}

// The menu's window destroyed by another X client takes the menu down with it, shown or hidden: the next
// right click shows a new menu with every entry, and an entry chosen there runs.
TEST_F(StatusItemGuiTest, OnAnXEmbedTrayAMenuDestroyedFromOutsideIsMadeAgainForTheNextRightClick) {
    qdtest::TrayHostProcess host;
    std::unique_ptr<StatusItem> item;
    ASSERT_NO_FATAL_FAILURE(makeOnXEmbedTray(host, item));
    // A popup of a menu the toolkit has destroyed fails checks of the toolkit.
    const GLogLevelFlags fatal = g_log_set_always_fatal(G_LOG_LEVEL_CRITICAL);
    g_log_set_always_fatal(static_cast<GLogLevelFlags>(fatal | G_LOG_LEVEL_CRITICAL));
    const std::vector<std::string> entries{"Open Palvo Scheduler", "Preferences…", "About Palvo Scheduler",
                                           "Help", "Quit"};
    // Opens the menu with a right click, and chooses its first entry from the keyboard when told to close it.
    GtkWidget* window = nullptr;  // the window of the menu opened last
    const auto openAndChoose = [&](bool close) {
        GtkMenu* menu = nullptr;
        ASSERT_TRUE(qdtest::runMainContextUntil([&] { return testing::clickTrayIcon(item->geometry(), 3); }));
        ASSERT_TRUE(qdtest::runMainContextUntil([&] { return (menu = testing::shownMenu()) != nullptr; }));
        EXPECT_EQ(entries, labels(menu));
        window = gtk_widget_get_toplevel(GTK_WIDGET(menu));
        if (close) {
            chosen_.clear();
            pressKeys({XK_Home, XK_Return});
            ASSERT_TRUE(qdtest::runMainContextUntil(
                [&] { return !chosen_.empty() && testing::shownMenu() == nullptr; }));
            EXPECT_EQ(std::vector<std::string>{"Open Palvo Scheduler"}, chosen_);
        }
    };
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "destroyed while shown" : "destroyed while hidden");
        ASSERT_NO_FATAL_FAILURE(openAndChoose(!shown));
        ASSERT_NO_FATAL_FAILURE(destroyFromAnotherClient(window));
        EXPECT_EQ(nullptr, testing::shownMenu());
        ASSERT_NO_FATAL_FAILURE(openAndChoose(true));
    }
    g_log_set_always_fatal(fatal);
    EXPECT_TRUE(logged_.empty());
}

}  // namespace
}  // namespace platform::tray
