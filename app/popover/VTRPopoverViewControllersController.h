// The application's visible surface: the tray item and the popup window that hangs below it. The popup
// shows one of the three views (start, sign-in, signed in) at a time, sized to the view's frame, with a
// menu of About, Preferences, Help and Quit, outlined by a border of the theme's colour; it closes when a
// mouse button goes down in another program, except while the sign-in view is current (the user is in the
// browser then). On a desktop without a tray host the popup is an ordinary window, shown at start, whose
// view appears again each time the window becomes the active one, and that quits the program when closed.
// Destroyed by another program, the popup window is forgotten (its view disappears, the views keep their
// widgets) and made again at its next open, in either mode; so is its menu.
//
// Made once by the application. The views and the two windows are connected after it (they need it as
// their host) and must outlive it; it owns the popup window, its menu and the tray item. Main thread only,
// after the toolkit is set up.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "app/core/ServiceSettings.h"
#include "app/popover/PopoverHost.h"
#include "app/prefs/AppWindow.h"
#include "app/prefs/PreferencesWindow.h"
#include "app/rest/OAuthFlowController.h"
#include "app/ui/HeldWindow.h"
#include "platform/browser/UriOpener.h"
#include "platform/tray/GlobalMouseMonitor.h"
#include "platform/tray/StatusItem.h"

namespace app::popover {

class VTRPopoverViewControllersController : public PopoverHost, public rest::OAuthFlowController {
public:
    // Ends the application (its main loop); called by quitClicked.
    using Terminate = std::function<void()>;

    static constexpr char kTitle[] = "Palvo Scheduler";
    // Followed by the support web host.
    static constexpr char kHelpPath[] = "/palvo/help/install-palvo-in-outlook-for-mac-plv010030";
    // The tray item's menu, in order.
    static constexpr char kOpenEntry[] = "Open Palvo Scheduler";
    static constexpr char kPreferencesEntry[] = "Preferences…";
    static constexpr char kAboutEntry[] = "About Palvo Scheduler";
    static constexpr char kHelpEntry[] = "Help";
    static constexpr char kQuitEntry[] = "Quit";

    // What the application connects to the controller once it has made it ("outlets"); all raw, not owned.
    struct Outlets {
        startup::VTRStartupViewController* startupViewController = nullptr;
        web::VTRWebViewController* oAuthViewController = nullptr;
        signedin::VTRSignedInViewController* signedInViewController = nullptr;  // none in tests
        prefs::AppWindow* aboutWindow = nullptr;
        prefs::PreferencesWindow* preferencesWindow = nullptr;
    };

    // The popup window, hidden; settings give the help page's host, opener opens it, terminate ends the
    // application.
    VTRPopoverViewControllersController(const core::ServiceSettings& settings,
                                        platform::browser::UriOpener opener, Terminate terminate);
    // Removes the tray item and destroys the popup.
    ~VTRPopoverViewControllersController() override;
    VTRPopoverViewControllersController(const VTRPopoverViewControllersController&) = delete;
    VTRPopoverViewControllersController& operator=(const VTRPopoverViewControllersController&) = delete;

    void connect(const Outlets& outlets) { outlets_ = outlets; }

    // Puts the item into the tray and logs "Attached menu button."; without a tray host the popup becomes
    // an ordinary window and is shown.
    void appendStatusIcon();
    // Takes the item out of the tray; nothing when there is none.
    void removeStatusIcon();

    // PopoverHost. A switch while the popup is shown makes the old view disappear and the new one appear,
    // also when they are the same view.
    void setCurrentPopoverView(PopoverView* view) override;
    void setCurrentAndFuturePopoverView(PopoverView* view) override;
    PopoverView* getView() override { return current_; }
    // Shows the popup under the tray item (at the pointer when the item's place is unknown) with the
    // event's time, making its window again when another program destroyed it, and starts watching the
    // mouse in other programs; an open popup is only raised.
    void openPopover() override;
    // Stops watching the mouse and hides the popup; its view disappears.
    void closePopover() override;
    bool isVisible() override;
    signedin::VTRSignedInViewController* signedInViewController() override {
        return outlets_.signedInViewController;
    }
    startup::VTRStartupViewController* startupViewController() override {
        return outlets_.startupViewController;
    }
    web::VTRWebViewController* oAuthViewController() override { return outlets_.oAuthViewController; }
    PopoverView* startupView() override;

    // The tray item's click: closes an open popup, else opens it with the future view.
    void togglePopover();
    // The sign-in view becomes current with the sign-in address; the future view stays, and the popup is
    // not opened.
    void startOAuthFlow(const std::string& address) override;
    void showAboutDialog();
    void showPreferencesWindow() override;
    void performSignInClick() override;
    // Stops the Outlook observer, keeping its last check time, then ends the application.
    void quitClicked();
    // Opens the help page in the user's browser.
    void openHelpPage();

    // The future view: the one the tray item opens the popup with.
    PopoverView* activeView() const { return activeView_; }

private:
    friend class VTRPopoverViewControllersControllerTestPeer;

    static gboolean onDelete(GtkWidget* window, GdkEvent* event, gpointer self);
    // The window of its own became the active one: its view hears of it.
    static void onActiveChanged(GObject* window, GParamSpec* property, gpointer self);
    // The popup window has its X window: the test whether Outlook is in front passes over it.
    static void onRealized(GtkWidget* window, gpointer unused);
    // Outlines the frameless popup, over what its views drew.
    static gboolean onDrawn(GtkWidget* window, cairo_t* cairo, gpointer self);

    // The popup window with its stack showing the current view, as the mode wants it.
    GtkWidget* makeWindow();
    // The popup window went: the views take their widgets back, and the current view disappears when the
    // popup was open.
    void windowGone();
    GtkWidget* makeMenu();
    // The menu went: a popup window still there gets a new one.
    void menuGone();
    // Shows view's widget in the stack at its frame's size (an empty one for none); nothing while there is
    // no popup window.
    void showInStack(PopoverView* view);
    void placeWindow();
    // The time to present the popup with: the current event's, else the X server's now.
    guint32 activationTime();
    // A mouse button went down in another program: closes the popup unless the sign-in view is current.
    void mouseDownElsewhere();

    const std::string helpPage_;  // https address of the help page
    const platform::browser::UriOpener opener_;
    const Terminate terminate_;  // never empty
    Outlets outlets_;
    ui::HeldWindow window_;                                   // the popup window; none after another
                                                              // program destroyed it, until needed again
    GtkWidget* stack_ = nullptr;                              // in window_; nullptr while there is none
    GtkWidget* empty_ = nullptr;                              // in stack_: shown for a view without widget
    GtkWidget* menuButton_ = nullptr;                         // in window_: opens menu_
    ui::HeldWindow menu_;                                     // the popup's menu, kept across windows
    PopoverView* current_ = nullptr;                          // none before the first switch
    PopoverView* activeView_ = nullptr;                       // none before the first future view
    std::unique_ptr<platform::tray::StatusItem> statusIcon_;  // none before appendStatusIcon
    bool windowMode_ = false;                                 // no tray host: an ordinary window
    bool open_ = false;                                       // the popup is shown
    std::unique_ptr<platform::tray::GlobalMouseMonitor> eventMonitor_;  // while open, none otherwise
};

}  // namespace app::popover
