#include "app/popover/VTRPopoverViewControllersController.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <utility>

#include "app/core/AppLog.h"
#include "app/outlook/VTROutlookEventWindowController.h"
#include "app/signedin/VTRSignedInViewController.h"
#include "app/startup/VTRStartupViewController.h"
#include "app/ui/AppResources.h"
#include "app/ui/TrayIconFolder.h"
#include "app/web/VTRWebViewController.h"

namespace app::popover {

namespace {

constexpr char kTrayId[] = "palvo-scheduler";
constexpr char kMenuButtonName[] = "Menu";
// The outline of the frameless popup: the theme's colour of borders, else this grey, one pixel wide.
constexpr char kBorderColorName[] = "borders";
constexpr GdkRGBA kFallbackBorderColor{0.6, 0.6, 0.6, 1.0};
constexpr double kBorderWidth = 1.0;

struct PopupMenuEntry {
    const char* label;
    void (VTRPopoverViewControllersController::*action)();
};

// The popup's own menu.
constexpr PopupMenuEntry kPopupMenu[] = {
    {"About", &VTRPopoverViewControllersController::showAboutDialog},
    {"Preferences…", &VTRPopoverViewControllersController::showPreferencesWindow},
    {"Help", &VTRPopoverViewControllersController::openHelpPage},
    {"Quit", &VTRPopoverViewControllersController::quitClicked},
};

struct PopupMenuTarget {
    VTRPopoverViewControllersController* controller;
    const PopupMenuEntry* entry;
};

void onPopupMenuEntry(GtkMenuItem*, gpointer target) {
    const auto* chosen = static_cast<const PopupMenuTarget*>(target);
    (chosen->controller->*chosen->entry->action)();
}

void freePopupMenuTarget(gpointer target, GClosure*) {
    delete static_cast<PopupMenuTarget*>(target);
}

}  // namespace

VTRPopoverViewControllersController::VTRPopoverViewControllersController(
    const core::ServiceSettings& settings, platform::browser::UriOpener opener, Terminate terminate)
    : helpPage_("https://" + settings.supportWebHost() + kHelpPath),
      opener_(std::move(opener)),
      terminate_(std::move(terminate)),
      window_([this] { return makeWindow(); }, [this](GtkWidget*) { windowGone(); }),
      menu_([this] { return makeMenu(); }, [this](GtkWidget*) { menuGone(); }) {
    ui::AppResources::installIcons();
    window_.get();
}

VTRPopoverViewControllersController::~VTRPopoverViewControllersController() {
    eventMonitor_.reset();
    removeStatusIcon();
    // The views may be going too: none hears of the window's end.
    current_ = nullptr;
    open_ = false;
    window_.destroy();
}

void VTRPopoverViewControllersController::appendStatusIcon() {
    platform::tray::StatusItem::Config config;
    config.id = kTrayId;
    config.iconName = ui::AppResources::kAppIcon;
    config.iconThemePath = ui::TrayIconFolder::prepare();
    config.title = kTitle;
    const auto entry = [this](const char* label, void (VTRPopoverViewControllersController::*action)()) {
        return platform::tray::StatusMenuEntry{label, [this, action] { (this->*action)(); }};
    };
    config.menu = {entry(kOpenEntry, &VTRPopoverViewControllersController::togglePopover),
                   entry(kPreferencesEntry, &VTRPopoverViewControllersController::showPreferencesWindow),
                   entry(kAboutEntry, &VTRPopoverViewControllersController::showAboutDialog),
                   entry(kHelpEntry, &VTRPopoverViewControllersController::openHelpPage),
                   entry(kQuitEntry, &VTRPopoverViewControllersController::quitClicked)};
    config.toggle = [this] { togglePopover(); };
    statusIcon_ = std::make_unique<platform::tray::StatusItem>(std::move(config), core::AppLog::sink());
    if (statusIcon_->kind() != platform::tray::StatusItem::Kind::kNone) {
        core::AppLog::line("Attached menu button.");
        return;
    }
    core::AppLog::line("No tray host: Palvo Scheduler shows its popup as a window; closing it quits");
    windowMode_ = true;
    // A popup window made for the tray gives way to one of the new kind.
    window_.destroy();
    openPopover();
}

void VTRPopoverViewControllersController::removeStatusIcon() {
    statusIcon_.reset();
}

void VTRPopoverViewControllersController::setCurrentPopoverView(PopoverView* view) {
    const bool shown = isVisible();
    if (shown && current_ != nullptr) {
        current_->viewDidDisappear();
    }
    current_ = nullptr;
    showInStack(view);
    current_ = view;
    if (shown && current_ != nullptr) {
        current_->viewWillAppear();
    }
}

void VTRPopoverViewControllersController::setCurrentAndFuturePopoverView(PopoverView* view) {
    activeView_ = view;
    setCurrentPopoverView(view);
    if (outlets_.preferencesWindow != nullptr) {
        outlets_.preferencesWindow->updateSignedInState();
    }
}

void VTRPopoverViewControllersController::openPopover() {
    if (!open_) {
        placeWindow();
        open_ = true;
        if (current_ != nullptr) {
            current_->viewWillAppear();
        }
    }
    gtk_window_present_with_time(GTK_WINDOW(window_.get()), activationTime());
    if (windowMode_) {
        return;
    }
    // A second open (the preferences window's sign-in) keeps one monitor, not two: the first goes first.
    eventMonitor_.reset();
    eventMonitor_ = platform::tray::GlobalMouseMonitor::start([this] { mouseDownElsewhere(); });
}

void VTRPopoverViewControllersController::closePopover() {
    eventMonitor_.reset();
    if (!open_) {
        return;
    }
    open_ = false;
    gtk_widget_hide(window_.get());
    if (current_ != nullptr) {
        current_->viewDidDisappear();
    }
}

bool VTRPopoverViewControllersController::isVisible() {
    return open_;
}

PopoverView* VTRPopoverViewControllersController::startupView() {
    return outlets_.startupViewController;
}

void VTRPopoverViewControllersController::togglePopover() {
    core::AppLog::line("clicked");
    if (isVisible()) {
        closePopover();
        return;
    }
    setCurrentPopoverView(activeView_);
    openPopover();
}

void VTRPopoverViewControllersController::startOAuthFlow(const std::string& address) {
    // Current first: a sign-in address that fails at once switches back to the start view, which must
    // then stay.
    setCurrentPopoverView(outlets_.oAuthViewController);
    outlets_.oAuthViewController->loadWebAddress(address);
}

void VTRPopoverViewControllersController::showAboutDialog() {
    if (outlets_.aboutWindow != nullptr) {
        outlets_.aboutWindow->showWindow();
    }
}

void VTRPopoverViewControllersController::showPreferencesWindow() {
    if (outlets_.preferencesWindow != nullptr) {
        outlets_.preferencesWindow->showWindow();
        outlets_.preferencesWindow->updateUI();
    }
}

void VTRPopoverViewControllersController::performSignInClick() {
    if (outlets_.startupViewController != nullptr &&
        outlets_.startupViewController->signInButton() != nullptr) {
        gtk_button_clicked(GTK_BUTTON(outlets_.startupViewController->signInButton()));
    }
}

void VTRPopoverViewControllersController::quitClicked() {
    if (outlets_.signedInViewController != nullptr) {
        outlets_.signedInViewController->stopThreadAndDoSaveLastPollDate(true);
    }
    terminate_();
}

void VTRPopoverViewControllersController::openHelpPage() {
    (void)opener_.open(helpPage_);
}

void VTRPopoverViewControllersController::mouseDownElsewhere() {
    // While the sign-in view is current the user is in the browser: the popup stays.
    if (current_ != nullptr && current_ == outlets_.oAuthViewController) {
        return;
    }
    if (isVisible()) {
        closePopover();
    }
}

void VTRPopoverViewControllersController::onActiveChanged(GObject* window, GParamSpec*, gpointer self) {
    auto* controller = static_cast<VTRPopoverViewControllersController*>(self);
    if (gtk_window_is_active(GTK_WINDOW(window)) && controller->current_ != nullptr) {
        controller->current_->viewDidBecomeActive();
    }
}

void VTRPopoverViewControllersController::onRealized(GtkWidget* window, gpointer) {
    GdkWindow* shown = gtk_widget_get_window(window);
    if (GDK_IS_X11_WINDOW(shown)) {
        outlook::VTROutlookEventWindowController::setPopupWindow(gdk_x11_window_get_xid(shown));
    }
}

gboolean VTRPopoverViewControllersController::onDrawn(GtkWidget* window, cairo_t* cairo, gpointer self) {
    // A window of its own has the window manager's frame.
    if (static_cast<VTRPopoverViewControllersController*>(self)->windowMode_) {
        return FALSE;
    }
    GdkRGBA color = kFallbackBorderColor;
    if (!gtk_style_context_lookup_color(gtk_widget_get_style_context(window), kBorderColorName, &color)) {
        color = kFallbackBorderColor;
    }
    gdk_cairo_set_source_rgba(cairo, &color);
    cairo_set_line_width(cairo, kBorderWidth);
    // The line's middle half a pixel inside the edge: it covers exactly the outermost pixels.
    cairo_rectangle(cairo, kBorderWidth / 2, kBorderWidth / 2,
                    gtk_widget_get_allocated_width(window) - kBorderWidth,
                    gtk_widget_get_allocated_height(window) - kBorderWidth);
    cairo_stroke(cairo);
    return FALSE;
}

gboolean VTRPopoverViewControllersController::onDelete(GtkWidget*, GdkEvent*, gpointer self) {
    auto* controller = static_cast<VTRPopoverViewControllersController*>(self);
    if (controller->windowMode_) {
        controller->quitClicked();
    } else {
        controller->closePopover();
    }
    return TRUE;
}

GtkWidget* VTRPopoverViewControllersController::makeWindow() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), kTitle);
    gtk_window_set_icon_name(GTK_WINDOW(window), ui::AppResources::kAppIcon);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    // The popup hangs frameless above the others, out of the task bar; a window of its own is an ordinary
    // one, which stays shown: its view appears again each time the user comes back to it.
    gtk_window_set_decorated(GTK_WINDOW(window), windowMode_);
    gtk_window_set_keep_above(GTK_WINDOW(window), !windowMode_);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), !windowMode_);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window), !windowMode_);
    if (windowMode_) {
        g_signal_connect(window, "notify::is-active", G_CALLBACK(&onActiveChanged), this);
    }
    stack_ = gtk_stack_new();
    empty_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // Each view keeps its own size: the window follows the one shown.
    gtk_stack_set_homogeneous(GTK_STACK(stack_), FALSE);
    gtk_container_add(GTK_CONTAINER(stack_), empty_);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(box), stack_, TRUE, TRUE, 0);
    GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    menuButton_ = gtk_menu_button_new();
    gtk_menu_button_set_popup(GTK_MENU_BUTTON(menuButton_), menu_.get());
    gtk_button_set_image(GTK_BUTTON(menuButton_),
                         gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_BUTTON));
    gtk_button_set_relief(GTK_BUTTON(menuButton_), GTK_RELIEF_NONE);
    gtk_widget_set_tooltip_text(menuButton_, kMenuButtonName);
    atk_object_set_name(gtk_widget_get_accessible(menuButton_), kMenuButtonName);
    gtk_box_pack_end(GTK_BOX(bar), menuButton_, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(box), bar, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show_all(box);
    g_signal_connect(window, "delete-event", G_CALLBACK(&onDelete), this);
    g_signal_connect(window, "realize", G_CALLBACK(&onRealized), nullptr);
    // Over the views, so that the outline takes no room from them.
    g_signal_connect_after(window, "draw", G_CALLBACK(&onDrawn), this);
    showInStack(current_);
    return window;
}

void VTRPopoverViewControllersController::windowGone() {
    // The views own their widgets: they leave the stack, and live on for the next window.
    GList* children = gtk_container_get_children(GTK_CONTAINER(stack_));
    for (GList* child = children; child != nullptr; child = child->next) {
        if (child->data != empty_) {
            gtk_container_remove(GTK_CONTAINER(stack_), GTK_WIDGET(child->data));
        }
    }
    g_list_free(children);
    stack_ = nullptr;
    empty_ = nullptr;
    menuButton_ = nullptr;
    outlook::VTROutlookEventWindowController::setPopupWindow(0);
    eventMonitor_.reset();
    // As a close would, and the window made again shows the future view, as the tray item's click does.
    // Last: the view may ask the popup for more, which finds it closed and without a window.
    if (std::exchange(open_, false)) {
        PopoverView* shown = std::exchange(current_, activeView_);
        if (shown != nullptr) {
            shown->viewDidDisappear();
        }
    }
}

GtkWidget* VTRPopoverViewControllersController::makeMenu() {
    GtkWidget* menu = gtk_menu_new();
    for (const PopupMenuEntry& entry : kPopupMenu) {
        GtkWidget* item = gtk_menu_item_new_with_label(entry.label);
        g_signal_connect_data(item, "activate", G_CALLBACK(&onPopupMenuEntry),
                              new PopupMenuTarget{this, &entry}, &freePopupMenuTarget, GConnectFlags(0));
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);
    return menu;
}

void VTRPopoverViewControllersController::menuGone() {
    if (menuButton_ != nullptr) {
        gtk_menu_button_set_popup(GTK_MENU_BUTTON(menuButton_), menu_.get());
    }
}

void VTRPopoverViewControllersController::showInStack(PopoverView* view) {
    if (stack_ == nullptr) {
        return;
    }
    GtkWidget* widget = view != nullptr ? view->view() : nullptr;
    if (widget == nullptr) {
        gtk_stack_set_visible_child(GTK_STACK(stack_), empty_);
    } else {
        const ViewFrame frame = view->frame();
        gtk_widget_set_size_request(widget, frame.width, frame.height);
        if (gtk_widget_get_parent(widget) != stack_) {
            gtk_container_add(GTK_CONTAINER(stack_), widget);
        }
        gtk_widget_show(widget);
        gtk_stack_set_visible_child(GTK_STACK(stack_), widget);
    }
    // Shrinks the window to the view shown.
    gtk_window_resize(GTK_WINDOW(gtk_widget_get_toplevel(stack_)), 1, 1);
}

void VTRPopoverViewControllersController::placeWindow() {
    GtkWidget* window = window_.get();
    GdkDisplay* display = gtk_widget_get_display(window);
    GdkRectangle anchor{0, 0, 1, 1};
    if (const auto icon = statusIcon_ != nullptr ? statusIcon_->geometry() : std::nullopt) {
        anchor = *icon;
    } else {
        gdk_device_get_position(gdk_seat_get_pointer(gdk_display_get_default_seat(display)), nullptr,
                                &anchor.x, &anchor.y);
    }
    GtkRequisition size{};
    gtk_widget_get_preferred_size(window, nullptr, &size);
    GdkRectangle area{};
    gdk_monitor_get_workarea(gdk_display_get_monitor_at_point(display, anchor.x, anchor.y), &area);
    int x = anchor.x + anchor.width / 2 - size.width / 2;
    int y = anchor.y + anchor.height;
    // A tray at the bottom of the screen: the popup goes above the item.
    if (y + size.height > area.y + area.height) {
        y = anchor.y - size.height;
    }
    x = std::clamp(x, area.x, std::max(area.x, area.x + area.width - size.width));
    y = std::clamp(y, area.y, std::max(area.y, area.y + area.height - size.height));
    gtk_window_move(GTK_WINDOW(window), x, y);
}

guint32 VTRPopoverViewControllersController::activationTime() {
    const guint32 time = gtk_get_current_event_time();
    if (time != GDK_CURRENT_TIME) {
        return time;
    }
    // Without an event of its own (a menu entry of the indicator, a second start), the X server's time
    // lets the window manager hand the focus over as for a click, like the click that asked for it.
    gtk_widget_realize(window_.get());
    GdkWindow* window = gtk_widget_get_window(window_.get());
    return GDK_IS_X11_WINDOW(window) ? gdk_x11_get_server_time(window) : GDK_CURRENT_TIME;
}

}  // namespace app::popover
