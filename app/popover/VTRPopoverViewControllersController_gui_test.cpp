#include "app/popover/VTRPopoverViewControllersController.h"

#include <gdk/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/api/VTRErrors.h"
#include "app/core/AppLog.h"
#include "app/outlook/VTROutlookEventWindowController.h"
#include "app/prefs/VTRAboutDialogWindowController.h"
#include "app/startup/VTRStartupViewController.h"
#include "app/ui/testing/OutsideDestroyDriver.h"
#include "app/web/GtkWebViewDisplay.h"
#include "app/web/VTRWebViewController.h"
#include "platform/desktop/WindowInfo.h"
#include "platform/desktop/WindowList.h"
#include "platform/desktop/testing/StandInControl.h"
#include "platform/mainloop/ManualMainLoop.h"
#include "platform/tray/StatusIconFallback.h"
#include "platform/tray/testing/ShownMenu.h"
#include "platform/tray/testing/TrayIconClick.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/MainContextWait.h"
#include "tests/support/TrayHostProcess.h"

namespace app::popover {

// Reaches the popup window and its focus watch.
class VTRPopoverViewControllersControllerTestPeer {
public:
    // The popup window, made when there is none.
    static GtkWidget* window(VTRPopoverViewControllersController& controller) {
        return controller.window_.get();
    }
    static GtkWidget* menuButton(VTRPopoverViewControllersController& controller) {
        controller.window_.get();
        return controller.menuButton_;
    }
    // Whether the popup window exists now.
    static bool hasWindow(VTRPopoverViewControllersController& controller) {
        return controller.window_.find() != nullptr;
    }
    static std::optional<GdkRectangle> iconGeometry(VTRPopoverViewControllersController& controller) {
        return controller.statusIcon_ != nullptr ? controller.statusIcon_->geometry() : std::nullopt;
    }
    // Whether the popup watches the mouse in other programs now.
    static bool watching(VTRPopoverViewControllersController& controller) {
        return controller.eventMonitor_ != nullptr;
    }
};

namespace {

// How far the window manager may keep a window away from the tray's panel (48 pixels).
constexpr int kPanelAllowance = 48;

// Handles every event already queued, so that what they would do has been done.
void drainPopupEvents() {
    gdk_display_sync(gdk_display_get_default());
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// The colour of the window's pixel at (x, y) on the screen, as 0xRRGGBB.
uint32_t popupPixelAt(GtkWidget* window, int x, int y) {
    GdkPixbuf* picture = gdk_pixbuf_get_from_window(gtk_widget_get_window(window), x, y, 1, 1);
    if (picture == nullptr) {
        return 0xFFFFFFFF;
    }
    const guchar* pixel = gdk_pixbuf_read_pixels(picture);
    const uint32_t color = (uint32_t{pixel[0]} << 16) | (uint32_t{pixel[1]} << 8) | pixel[2];
    g_object_unref(picture);
    return color;
}

// The theme's colour of borders, as 0xRRGGBB.
uint32_t themeBorderColor(GtkWidget* window) {
    GdkRGBA color{};
    if (!gtk_style_context_lookup_color(gtk_widget_get_style_context(window), "borders", &color)) {
        return 0xFFFFFFFF;
    }
    const auto channel = [](double value) { return static_cast<uint32_t>(value * 255 + 0.5); };
    return (channel(color.red) << 16) | (channel(color.green) << 8) | channel(color.blue);
}

// A view with a label of its own, counting its appearances.
class LabelView : public PopoverView {
public:
    LabelView(const char* text, int width, int height)
        : label_(GTK_WIDGET(g_object_ref_sink(gtk_label_new(text)))), frame_{0, 0, width, height} {}
    ~LabelView() override {
        gtk_widget_destroy(label_);
        g_object_unref(label_);
    }
    GtkWidget* view() override { return label_; }
    ViewFrame frame() const override { return frame_; }
    void viewWillAppear() override { ++appeared; }
    void viewDidDisappear() override { ++disappeared; }
    void viewDidBecomeActive() override { ++activated; }

    int appeared = 0;
    int disappeared = 0;
    int activated = 0;

private:
    GtkWidget* label_;
    ViewFrame frame_;
};

class RecordingPreferencesWindow : public prefs::PreferencesWindow {
public:
    void showWindow() override { ++shown; }
    void updateUI() override { ++refreshed; }
    void updateSignedInState() override { ++followed; }

    int shown = 0;
    int refreshed = 0;
    int followed = 0;
};

class PopupSignInAgent : public web::SignInAgent {
public:
    explicit PopupSignInAgent(int& failures) : failures_(failures) {}
    bool inspectNavigation(const std::string&) override { return true; }
    void grantAcquisitionFailure() override { ++failures_; }

private:
    int& failures_;
};

class PopupAlertRecorder : public api::AlertPresenter {
public:
    int runModal(const api::Alert&) override {
        ++alerts;
        return kFirstButton;
    }
    void openURL(const std::string&) override {}

    int alerts = 0;
};

class VTRPopoverViewControllersControllerGuiTest : public ::testing::Test {
protected:
    using Peer = VTRPopoverViewControllersControllerTestPeer;

    void SetUp() override {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
        receiver_ = web::LoopbackRedirectReceiver::create({});
        ASSERT_NE(nullptr, receiver_);
        controller_ = std::make_unique<VTRPopoverViewControllersController>(
            settings_, platform::browser::UriOpener({}), [this] { ++terminated_; });
        web_ = std::make_unique<web::VTRWebViewController>(
            *controller_, std::make_unique<PopupSignInAgent>(signInFailures_), *receiver_, errors_, settings_,
            [](const std::string&, platform::browser::UriOpener::Completion) { return true; },
            [](web::VTRWebViewController& web) { return std::make_unique<web::GtkWebViewDisplay>(web); });
        controller_->connect({&startup_, web_.get(), nullptr, nullptr, &preferences_});
    }
    void TearDown() override {
        controller_.reset();
        web_.reset();
    }

    GtkWidget* window() { return Peer::window(*controller_); }
    // Whether the view's widget is on screen at its frame's size, in a window as wide as the view.
    bool shownAtItsSize(PopoverView& view) {
        GtkWidget* widget = view.view();
        GtkAllocation area{};
        gtk_widget_get_allocation(widget, &area);
        GtkAllocation outer{};
        gtk_widget_get_allocation(window(), &outer);
        return gtk_widget_get_mapped(widget) && area.width == view.frame().width &&
               area.height == view.frame().height && outer.width == view.frame().width;
    }

    // The view's and the window's sizes, for a failure message.
    std::string sizes(PopoverView& view) {
        GtkAllocation area{};
        gtk_widget_get_allocation(view.view(), &area);
        GtkAllocation outer{};
        gtk_widget_get_allocation(window(), &outer);
        return "view " + std::to_string(area.width) + "x" + std::to_string(area.height) + ", window " +
               std::to_string(outer.width) + "x" + std::to_string(outer.height);
    }

    const core::ServiceSettings settings_;
    PopupAlertRecorder presenter_;
    api::VTRErrors errors_{presenter_, "https://account.palvo.example/"};
    std::unique_ptr<web::LoopbackRedirectReceiver> receiver_;
    startup::VTRStartupViewController startup_{[this] { ++signIns_; }};
    RecordingPreferencesWindow preferences_;
    int signInFailures_ = 0;
    int signIns_ = 0;
    int terminated_ = 0;
    std::unique_ptr<VTRPopoverViewControllersController> controller_;
    std::unique_ptr<web::VTRWebViewController> web_;
};

TEST_F(VTRPopoverViewControllersControllerGuiTest, TheToggleShowsTheFutureViewSizedToItsFrame) {
    LabelView small("small", 200, 100);
    LabelView wide("wide", 360, 150);
    controller_->setCurrentAndFuturePopoverView(&small);
    EXPECT_EQ(1, preferences_.followed);
    EXPECT_FALSE(controller_->isVisible());
    EXPECT_EQ(0, small.appeared);

    // The popup: no frame, above the others, not in the task bar.
    EXPECT_FALSE(gtk_window_get_decorated(GTK_WINDOW(window())));
    EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(GTK_WINDOW(window())));

    controller_->togglePopover();
    EXPECT_TRUE(controller_->isVisible());
    EXPECT_EQ(&small, controller_->getView());
    EXPECT_EQ(1, small.appeared);
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return shownAtItsSize(small); }));
    // Its outline, drawn over the view's edges.
    const uint32_t border = themeBorderColor(window());
    const int width = gtk_widget_get_allocated_width(window());
    const int height = gtk_widget_get_allocated_height(window());
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return popupPixelAt(window(), 0, height / 2) == border; }));
    EXPECT_EQ(popupPixelAt(window(), width - 1, height / 2), border);
    EXPECT_EQ(popupPixelAt(window(), width / 2, 0), border);
    EXPECT_EQ(popupPixelAt(window(), width / 2, height - 1), border);
    EXPECT_NE(popupPixelAt(window(), 2, height / 2), border);

    // A switch while shown, also to the same view, makes the view go and come again.
    controller_->setCurrentAndFuturePopoverView(&wide);
    EXPECT_EQ(1, small.disappeared);
    EXPECT_EQ(1, wide.appeared);
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return shownAtItsSize(wide); }));
    controller_->setCurrentPopoverView(&wide);
    EXPECT_EQ(1, wide.disappeared);
    EXPECT_EQ(2, wide.appeared);
    controller_->setCurrentAndFuturePopoverView(&small);
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return shownAtItsSize(small); }));

    controller_->togglePopover();
    EXPECT_FALSE(controller_->isVisible());
    EXPECT_EQ(2, small.disappeared);
    EXPECT_FALSE(Peer::watching(*controller_));

    // The preferences window follows every switch of the future view, also while the popup is closed.
    controller_->setCurrentAndFuturePopoverView(&wide);
    EXPECT_EQ(4, preferences_.followed);
    EXPECT_EQ(2, small.disappeared);
    EXPECT_EQ(2, wide.disappeared);
    EXPECT_EQ(2, wide.appeared);
}

TEST_F(VTRPopoverViewControllersControllerGuiTest, AfterASignInFlowTheToggleShowsTheStartViewAgain) {
    controller_->setCurrentAndFuturePopoverView(&startup_);
    controller_->togglePopover();
    controller_->startOAuthFlow("https://api.palvo.example/oauth/v1.1/authorize?client_id=c");
    EXPECT_EQ(web_.get(), controller_->getView());
    EXPECT_EQ(&startup_, controller_->activeView());
    EXPECT_TRUE(receiver_->inFlow());

    // Closing gives the unfinished sign-in up; reopening shows the future view.
    controller_->togglePopover();
    EXPECT_EQ(1, signInFailures_);
    EXPECT_FALSE(receiver_->inFlow());
    controller_->togglePopover();
    EXPECT_TRUE(controller_->isVisible());
    EXPECT_EQ(&startup_, controller_->getView());

    // A sign-in address off the service ends at once: the start view stays current, with one alert.
    controller_->startOAuthFlow("http://elsewhere.example/");
    EXPECT_EQ(&startup_, controller_->getView());
    EXPECT_EQ(1, presenter_.alerts);
    EXPECT_EQ(2, signInFailures_);
}

TEST_F(VTRPopoverViewControllersControllerGuiTest, OpeningTwiceKeepsOneMouseMonitor) {
    LabelView view("view", 200, 100);
    controller_->setCurrentAndFuturePopoverView(&view);
    controller_->openPopover();
    controller_->openPopover();
    EXPECT_TRUE(Peer::watching(*controller_));
    EXPECT_EQ(1, view.appeared);
    controller_->closePopover();
    EXPECT_FALSE(Peer::watching(*controller_));
}

TEST_F(VTRPopoverViewControllersControllerGuiTest, TheMenusAndCommandsReachTheWindowsTheSignInAndQuit) {
    // The start view's button exists once the view was shown in the popup.
    controller_->performSignInClick();
    EXPECT_EQ(0, signIns_);
    controller_->setCurrentAndFuturePopoverView(&startup_);
    controller_->performSignInClick();
    EXPECT_EQ(1, signIns_);
    controller_->showPreferencesWindow();
    EXPECT_EQ(1, preferences_.shown);
    EXPECT_EQ(1, preferences_.refreshed);
    controller_->quitClicked();
    EXPECT_EQ(1, terminated_);
}

TEST_F(VTRPopoverViewControllersControllerGuiTest, WithoutATrayHostThePopupIsAWindowThatQuitsWhenClosed) {
    const core::AppLog::Capture log;
    controller_->setCurrentAndFuturePopoverView(&startup_);
    controller_->appendStatusIcon();
    EXPECT_TRUE(log.contains("No tray host"));
    EXPECT_FALSE(log.contains("Attached menu button."));
    // Destroyed by another program the window is not closed: the program stays, without it until it is
    // asked for again.
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "made again" : "first shown");
        if (destroyed) {
            const ui::testing::ToolkitComplaints complaints;
            ui::testing::destroyFromOutside(window());
            ASSERT_TRUE(qdtest::runMainContextUntil([&] { return !Peer::hasWindow(*controller_); }));
            EXPECT_FALSE(controller_->isVisible());
            controller_->openPopover();
            EXPECT_EQ(complaints.lines(), std::vector<std::string>{});
        }
        EXPECT_TRUE(controller_->isVisible());
        EXPECT_TRUE(gtk_window_get_decorated(GTK_WINDOW(window())));
        EXPECT_FALSE(Peer::watching(*controller_));
        ASSERT_TRUE(qdtest::runMainContextUntil([&] { return shownAtItsSize(startup_); })) << sizes(startup_);
        EXPECT_EQ(0, terminated_);
    }

    gtk_window_close(GTK_WINDOW(window()));
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return terminated_ == 1; }));
}

// The number of entries of the menu.
int menuEntries(GtkMenu* menu) {
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
    const int count = static_cast<int>(g_list_length(items));
    g_list_free(items);
    return count;
}

TEST_F(VTRPopoverViewControllersControllerGuiTest,
       DestroyedFromOutsideThePopupAndItsMenuAreMadeAgainWhenNeeded) {
    controller_->setCurrentAndFuturePopoverView(&startup_);
    controller_->togglePopover();
    controller_->startOAuthFlow("https://api.palvo.example/oauth/v1.1/authorize?client_id=c");
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return shownAtItsSize(*web_); }));
    GtkWidget* signIn = startup_.signInButton();
    const ui::testing::ToolkitComplaints complaints;
    const core::AppLog::Capture log;

    // The window goes while open: the sign-in view disappears, which gives its sign-in up, and the views keep
    // their widgets whole.
    ui::testing::destroyFromOutside(window());
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return !Peer::hasWindow(*controller_); }));
    EXPECT_FALSE(controller_->isVisible());
    EXPECT_EQ(1, signInFailures_);
    EXPECT_FALSE(receiver_->inFlow());
    EXPECT_FALSE(Peer::watching(*controller_));
    EXPECT_TRUE(log.contains("The window \"Palvo Scheduler\" was destroyed by another program"));
    EXPECT_EQ(nullptr, gtk_widget_get_parent(startup_.view()));
    EXPECT_EQ(nullptr, gtk_widget_get_parent(web_->view()));
    EXPECT_NE(nullptr, gtk_widget_get_parent(signIn));
    EXPECT_FALSE(gtk_widget_in_destruction(signIn));

    // A switch meanwhile makes no window; the next open makes one, with the future view.
    controller_->setCurrentPopoverView(&startup_);
    EXPECT_FALSE(Peer::hasWindow(*controller_));
    controller_->togglePopover();
    EXPECT_TRUE(controller_->isVisible());
    EXPECT_EQ(&startup_, controller_->getView());
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return shownAtItsSize(startup_); }));
    controller_->performSignInClick();
    EXPECT_EQ(1, signIns_);

    // The menu's window goes: the popup gets a new menu, with every entry.
    GtkWidget* button = Peer::menuButton(*controller_);
    GtkWidget* menu = GTK_WIDGET(gtk_menu_button_get_popup(GTK_MENU_BUTTON(button)));
    g_object_set_data(G_OBJECT(menu), "destroyed", menu);
    ui::testing::destroyFromOutside(gtk_widget_get_toplevel(menu));
    ASSERT_TRUE(qdtest::runMainContextUntil([&] {
        GtkMenu* now = gtk_menu_button_get_popup(GTK_MENU_BUTTON(button));
        return now != nullptr && g_object_get_data(G_OBJECT(now), "destroyed") == nullptr;
    }));
    EXPECT_EQ(4, menuEntries(gtk_menu_button_get_popup(GTK_MENU_BUTTON(button))));
    EXPECT_TRUE(controller_->isVisible());
    EXPECT_EQ(complaints.lines(), std::vector<std::string>{});
}

class PopupFocusGuiTest : public VTRPopoverViewControllersControllerGuiTest {
protected:
    void SetUp() override {
        VTRPopoverViewControllersControllerGuiTest::SetUp();
        ASSERT_TRUE(desktop_.start()) << desktop_.diagnostics();
        ASSERT_GE(desktop_.startOtherWindow({"--title", "Elsewhere"}), 0) << desktop_.diagnostics();
    }

    // Runs xdotool with the arguments to its end.
    static void xdotool(const std::vector<std::string>& arguments) {
        qdtest::ChildProcess tool;
        ASSERT_TRUE(tool.start("xdotool", arguments));
        ASSERT_EQ(0, tool.wait()) << tool.output();
    }
    // A click into the other program's window.
    static void clickElsewhere() {
        xdotool({"search", "--name", "Elsewhere", "mousemove", "--window", "%1", "40", "40", "click", "1"});
    }
    // Opens the popup at the pointer, away from the other window, and waits until it has the focus.
    void openWithFocus() {
        GdkRectangle screen{};
        gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &screen);
        xdotool({"mousemove", std::to_string(screen.width * 3 / 4), std::to_string(screen.height / 2)});
        // Mapped by the server: the window manager has placed it.
        bool mapped = false;
        const gulong map = g_signal_connect_swapped(window(), "map-event",
                                                    G_CALLBACK(+[](bool* flag) { *flag = true; }), &mapped);
        controller_->togglePopover();
        ASSERT_TRUE(qdtest::runMainContextUntil([&] { return mapped; }));
        g_signal_handler_disconnect(window(), map);
        bool pressed = false;
        const gulong press = g_signal_connect_swapped(
            window(), "button-press-event", G_CALLBACK(+[](bool* flag) { *flag = true; }), &pressed);
        const std::string id = std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(window())));
        xdotool({"mousemove", "--window", id, "20", "20", "click", "1"});
        ASSERT_TRUE(qdtest::runMainContextUntil([&] {
            return pressed && gtk_window_is_active(GTK_WINDOW(window()));
        })) << pressed;
        g_signal_handler_disconnect(window(), press);
        // Whatever the click's focus-in and focus-out asked for has been done.
        drainPopupEvents();
        EXPECT_TRUE(controller_->isVisible());
    }

    qdtest::DesktopSession desktop_{"PopupFocus"};
};

TEST_F(PopupFocusGuiTest, WithoutATrayHostTheViewHearsEachActivationOfItsWindow) {
    LabelView view("view", 200, 100);
    controller_->setCurrentAndFuturePopoverView(&view);
    controller_->appendStatusIcon();
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return gtk_window_is_active(GTK_WINDOW(window())); }));
    EXPECT_EQ(view.appeared, 1);
    const int activated = view.activated;
    EXPECT_GE(activated, 1);

    // The user goes to another program and comes back: the view may show what holds now.
    clickElsewhere();
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return !gtk_window_is_active(GTK_WINDOW(window())); }));
    EXPECT_EQ(view.activated, activated);
    const std::string id = std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(window())));
    xdotool({"windowactivate", id});
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return gtk_window_is_active(GTK_WINDOW(window())); }));
    EXPECT_EQ(view.activated, activated + 1);
    EXPECT_EQ(view.appeared, 1);
    EXPECT_EQ(view.disappeared, 0);
}

TEST_F(PopupFocusGuiTest, OutlookIsInFrontBehindThePopupButNotBehindTheAboutWindow) {
    platform::desktop::testing::StandInControl outlook(desktop_.standInBusName());
    const unsigned editor = outlook.openEditor(2, "Agenda");
    ASSERT_NE(0u, editor) << desktop_.diagnostics();
    outlook.presentWindow(editor);
    platform::mainloop::ManualMainLoop loop(core::AppLog::sink());
    const outlook::VTROutlookEventWindowController outlookWindow(loop);
    // The front window of layer 0 by the window manager's list, as the test of Outlook in front reads it.
    const auto frontWindow = [] {
        for (const platform::desktop::WindowInfo& window : platform::desktop::WindowList({}).windows()) {
            if (window.layer == platform::desktop::WindowInfo::kNormalLayer) {
                return window.id;
            }
        }
        return 0ul;
    };

    // Without a tray host the popup is a window of its own, raised over the event window: its own id is
    // the one the list gives it, and it is passed over.
    LabelView view("view", 200, 100);
    controller_->setCurrentAndFuturePopoverView(&view);
    controller_->appendStatusIcon();
    const unsigned long popup = gdk_x11_window_get_xid(gtk_widget_get_window(window()));
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return frontWindow() == popup; }))
        << desktop_.diagnostics();
    desktop_.screenshot("popup over the event window");
    EXPECT_TRUE(outlookWindow.isOutlookTopmost());

    // The program's other windows are in front of Outlook as any other program's are.
    prefs::VTRAboutDialogWindowController about([] { return nullptr; }, "");
    about.showWindow();
    const unsigned long aboutWindow = gdk_x11_window_get_xid(gtk_widget_get_window(about.window()));
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return frontWindow() == aboutWindow; }))
        << desktop_.diagnostics();
    desktop_.screenshot("about window over the popup");
    EXPECT_FALSE(outlookWindow.isOutlookTopmost());
}

TEST_F(PopupFocusGuiTest, AClickInAnotherProgramClosesThePopupAndOneInsideDoesNot) {
    LabelView view("inside", 240, 120);
    controller_->setCurrentAndFuturePopoverView(&view);
    openWithFocus();

    // openWithFocus clicked inside: the popup stayed.
    desktop_.screenshot("popup open");
    clickElsewhere();
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return !controller_->isVisible(); }))
        << desktop_.diagnostics();
    EXPECT_EQ(1, view.disappeared);
    EXPECT_FALSE(Peer::watching(*controller_));
}

TEST_F(PopupFocusGuiTest, ThePopupsOwnMenuKeepsItOpenAndReachesItsEntries) {
    LabelView view("menu", 240, 120);
    controller_->setCurrentAndFuturePopoverView(&view);
    openWithFocus();
    GtkWidget* button = Peer::menuButton(*controller_);
    GtkWidget* menu = GTK_WIDGET(gtk_menu_button_get_popup(GTK_MENU_BUTTON(button)));
    GtkAllocation place{};
    gtk_widget_get_allocation(button, &place);
    const auto xid = [](GtkWidget* widget) {
        return std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(gtk_widget_get_toplevel(widget))));
    };
    xdotool({"mousemove", "--window", xid(button), std::to_string(place.x + place.width / 2),
             std::to_string(place.y + place.height / 2), "click", "1"});
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return gtk_widget_get_mapped(menu); }));
    drainPopupEvents();
    EXPECT_TRUE(controller_->isVisible());
    desktop_.screenshot("menu open");

    GtkWidget* preferences = nullptr;
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* item = items; item != nullptr; item = item->next) {
        if (std::string(gtk_menu_item_get_label(GTK_MENU_ITEM(item->data))) == "Preferences…") {
            preferences = GTK_WIDGET(item->data);
        }
    }
    g_list_free(items);
    ASSERT_NE(nullptr, preferences);
    gtk_widget_get_allocation(preferences, &place);
    xdotool({"mousemove", "--window", xid(preferences), std::to_string(place.x + place.width / 2),
             std::to_string(place.y + place.height / 2), "click", "1"});
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return preferences_.shown == 1; }));
    EXPECT_EQ(1, preferences_.refreshed);
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return !gtk_widget_get_mapped(menu); }));
    drainPopupEvents();
    EXPECT_TRUE(controller_->isVisible());
}

TEST_F(PopupFocusGuiTest, AnAlertOfTheProgramKeepsThePopupOpen) {
    LabelView view("alert", 240, 120);
    controller_->setCurrentAndFuturePopoverView(&view);
    openWithFocus();
    GtkWidget* alert = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK,
                                              "An error occurred.");
    gtk_window_present_with_time(GTK_WINDOW(alert), gdk_x11_get_server_time(gtk_widget_get_window(window())));
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return gtk_window_is_active(GTK_WINDOW(alert)); }));
    drainPopupEvents();
    EXPECT_TRUE(controller_->isVisible());
    desktop_.screenshot("alert over the popup");
    gtk_widget_destroy(alert);
}

TEST_F(PopupFocusGuiTest, AClickIntoAnotherWindowOfTheProgramKeepsThePopupOpen) {
    LabelView view("own window", 240, 120);
    controller_->setCurrentAndFuturePopoverView(&view);
    openWithFocus();
    GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(other), 200, 100);
    gtk_widget_add_events(other, GDK_BUTTON_PRESS_MASK);
    bool mapped = false;
    bool pressed = false;
    g_signal_connect_swapped(other, "map-event", G_CALLBACK(+[](bool* flag) { *flag = true; }), &mapped);
    g_signal_connect_swapped(other, "button-press-event", G_CALLBACK(+[](bool* flag) { *flag = true; }),
                             &pressed);
    gtk_widget_show(other);
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return mapped; }));
    xdotool({"mousemove", "--window", std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(other))),
             "20", "20", "click", "1"});
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return pressed; }));
    drainPopupEvents();
    EXPECT_TRUE(controller_->isVisible());
    gtk_widget_destroy(other);
}

TEST_F(PopupFocusGuiTest, WhileTheSignInViewIsCurrentTheFocusMayLeave) {
    controller_->setCurrentAndFuturePopoverView(&startup_);
    openWithFocus();
    controller_->startOAuthFlow("https://api.palvo.example/oauth/v1.1/authorize?client_id=c");
    clickElsewhere();
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return !gtk_window_is_active(GTK_WINDOW(window())); }));
    drainPopupEvents();
    EXPECT_TRUE(controller_->isVisible());
    EXPECT_EQ(web_.get(), controller_->getView());
    EXPECT_EQ(0, signInFailures_);
}

// The popup of an item on an XEmbed tray, on a desktop of its own.
class PopupTrayGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
        ASSERT_TRUE(desktop_.start()) << desktop_.diagnostics();
        ASSERT_TRUE(host_.startXEmbedTray()) << host_.output();
        ASSERT_TRUE(qdtest::runMainContextUntil([] {
            return platform::tray::StatusIconFallback::trayPresent(gdk_screen_get_default());
        })) << host_.output();
        controller_ = std::make_unique<VTRPopoverViewControllersController>(
            core::ServiceSettings(), platform::browser::UriOpener({}), [] {});
    }

    qdtest::DesktopSession desktop_{"PopupTray"};
    qdtest::TrayHostProcess host_;
    std::unique_ptr<VTRPopoverViewControllersController> controller_;
};

TEST_F(PopupTrayGuiTest, OnAnXEmbedTrayTheIconOpensThePopupUnderIt) {
    VTRPopoverViewControllersController& controller = *controller_;
    LabelView view("under the icon", 240, 120);
    controller.setCurrentAndFuturePopoverView(&view);
    const core::AppLog::Capture log;
    controller.appendStatusIcon();
    EXPECT_TRUE(log.contains("Attached menu button."));
    EXPECT_FALSE(controller.isVisible());

    GtkWidget* popup = VTRPopoverViewControllersControllerTestPeer::window(controller);
    // Mapped by the server: the window manager has placed it.
    bool mapped = false;
    g_signal_connect_swapped(popup, "map-event", G_CALLBACK(+[](bool* flag) { *flag = true; }), &mapped);
    // The tray may still be laying the icon out: the click waits until it is done.
    std::optional<GdkRectangle> icon;
    ASSERT_TRUE(qdtest::runMainContextUntil([&] {
        icon = VTRPopoverViewControllersControllerTestPeer::iconGeometry(controller);
        return platform::tray::testing::clickTrayIcon(icon);
    }));
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return mapped; }));
    EXPECT_EQ(1, view.appeared);
    desktop_.screenshot("popup under the icon");
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gtk_widget_get_window(popup), &x, &y);
    GdkRectangle area{};
    gdk_monitor_get_workarea(gdk_display_get_monitor_at_point(gdk_display_get_default(), icon->x, icon->y),
                             &area);
    // Below the icon, or above it when the tray sits at the bottom; the window manager may move it off
    // the tray's panel, never farther.
    const int height = gtk_widget_get_allocated_height(popup);
    EXPECT_TRUE((y >= icon->y + icon->height && y <= icon->y + icon->height + kPanelAllowance) ||
                (y + height <= icon->y && y + height >= icon->y - kPanelAllowance))
        << "popup at " << y << ", icon " << icon->y << "+" << icon->height;
    EXPECT_GE(x, area.x);
    EXPECT_LE(x + gtk_widget_get_allocated_width(popup), area.x + area.width);
    EXPECT_LE(x, icon->x + icon->width);
    EXPECT_GE(x + gtk_widget_get_allocated_width(popup), icon->x);
}

// Another program destroys the icon's own window, which the tray embeds, and then the window of its menu,
// shown: the icon is made again in the tray and opens the popup, and the next right click shows the menu
// with every entry.
TEST_F(PopupTrayGuiTest, OnAnXEmbedTrayTheIconAndItsMenuDestroyedFromOutsideAreMadeAgain) {
    using Peer = VTRPopoverViewControllersControllerTestPeer;
    VTRPopoverViewControllersController& controller = *controller_;
    LabelView view("in the tray", 240, 120);
    controller.setCurrentAndFuturePopoverView(&view);
    controller.appendStatusIcon();
    const ui::testing::ToolkitComplaints complaints;
    // The tray may still be laying the icon out: the click waits until it is done.
    const auto clickIcon = [&](unsigned int button) {
        return qdtest::runMainContextUntil(
            [&] { return platform::tray::testing::clickTrayIcon(Peer::iconGeometry(controller), button); });
    };

    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return Peer::iconGeometry(controller).has_value(); }));
    GList* toplevels = gtk_window_list_toplevels();
    GtkWidget* embedded = nullptr;
    for (GList* each = toplevels; each != nullptr; each = each->next) {
        if (GTK_IS_PLUG(each->data)) {
            embedded = GTK_WIDGET(each->data);
        }
    }
    g_list_free(toplevels);
    ASSERT_NE(nullptr, embedded);
    ui::testing::destroyFromOutside(embedded);
    ASSERT_TRUE(clickIcon(1));
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return controller.isVisible(); }));

    GtkMenu* menu = nullptr;
    ASSERT_TRUE(clickIcon(3));
    ASSERT_TRUE(qdtest::runMainContextUntil(
        [&] { return (menu = platform::tray::testing::shownMenu()) != nullptr; }));
    ui::testing::destroyFromOutside(gtk_widget_get_toplevel(GTK_WIDGET(menu)));
    ASSERT_TRUE(qdtest::runMainContextUntil([&] { return platform::tray::testing::shownMenu() == nullptr; }));
    ASSERT_TRUE(clickIcon(3));
    ASSERT_TRUE(qdtest::runMainContextUntil(
        [&] { return (menu = platform::tray::testing::shownMenu()) != nullptr; }));
    EXPECT_EQ(5, menuEntries(menu));
    EXPECT_EQ(complaints.lines(), std::vector<std::string>{});
}

}  // namespace
}  // namespace app::popover
