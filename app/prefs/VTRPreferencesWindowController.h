// The preferences window: who is signed in, one button that signs in or out, and one check box that starts
// the program when the user logs in (the program's XDG autostart entry, kept nowhere else). The popup
// controller makes it once and shows it from its menu; the window is built the first time it is shown and
// hidden, not destroyed, when the user closes it; destroyed by another program, it is forgotten and built
// again when next shown. Holds the popup host, which must outlive it, and reaches the REST client through
// the application delegate's getter at each use. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/prefs/PreferencesWindow.h"
#include "app/ui/HeldWindow.h"
#include "app/user/VTRUser.h"
#include "platform/autostart/AutostartItem.h"

typedef struct _GtkWidget GtkWidget;

namespace app::popover {
class PopoverHost;
}
namespace app::rest {
class VTRAPI;
}

namespace app::prefs {

class VTRPreferencesWindowController : public PreferencesWindow {
public:
    static constexpr char kTitle[] = "Preferences";
    static constexpr char kSignedInFormat[] = "You're signed in as %s.";
    // A user without an e-mail address: there is no address to show.
    static constexpr char kSignedInWithoutAddress[] = "You're signed in.";
    static constexpr char kSignedOut[] = "Please sign in to schedule a meeting.";
    static constexpr char kSignOut[] = "Sign Out";
    static constexpr char kSignIn[] = "Sign In";
    static constexpr char kStartAtLogin[] = "Start Palvo Scheduler when I log in";
    static constexpr char kAutostartFile[] = "palvo-scheduler.desktop";

    // The application delegate's REST client; null while there is none.
    using ApiSource = std::function<rest::VTRAPI*()>;

    VTRPreferencesWindowController(popover::PopoverHost& popover, ApiSource api);
    VTRPreferencesWindowController(const VTRPreferencesWindowController&) = delete;
    VTRPreferencesWindowController& operator=(const VTRPreferencesWindowController&) = delete;

    // Builds the window when there is none (windowDidLoad), then presents it.
    void showWindow() override;
    void updateUI() override;
    void updateSignedInState() override;

    // The REST client's user; none when signed out or without a client.
    std::optional<user::VTRUser> getUser() const;
    // Fill the label and the button, when the window is built: the address in bold, or the signed-out line.
    void setUISignedIn(const user::VTRUser& user);
    void setUISignedOut();

    // Signed in: stops the Outlook observer without keeping its last check time, signs out and makes the
    // start view the popup's current and future view (which brings this window to the signed-out state);
    // the window stays. Signed out: starts a sign-in, opens the popup for its page and hides this window.
    void signInOutButtonClicked();
    // The check box's action: on adds the autostart entry, off removes it.
    void startupCheckbox(bool on);
    // The check box shows whether the entry exists.
    void updateStartupState();

    // Whether the program's autostart entry exists.
    bool autoStartupEnabled() const;
    // Nothing when enabled already says so; otherwise logs "Adding auto startup item" and adds the entry,
    // or logs "Removing auto startup item" and removes it.
    void setAutoStartupEnabled(bool enabled);
    // The entry with this program's path; a failure is logged by the entry.
    void addStartupEnabledItem();
    void removeStartupEnabledItem();
    // The entry's name; none when there is no visible entry of the program.
    std::optional<std::string> getStartupEnabledItemName() const;

    // What the window currently shows: true signed in.
    bool signedIn() const { return signedIn_; }

    // The window and its controls; null while the window is not built.
    GtkWidget* window() const { return window_.find(); }
    GtkWidget* signedInLabel() const { return controls_ ? controls_->signedInLabel : nullptr; }
    GtkWidget* signInOutButton() const { return controls_ ? controls_->signInOutButton : nullptr; }
    GtkWidget* startupCheckBox() const { return controls_ ? controls_->startupCheckBox : nullptr; }

    // The signed-in line for address and the byte range [first, second) of the address's first occurrence in
    // it, which is set in bold; without an address the line has no range ({0, 0}).
    static std::pair<std::string, std::pair<unsigned, unsigned>> signedInLine(
        const std::optional<std::string>& address);

private:
    // The controls, all in the window.
    struct Controls {
        GtkWidget* signedInLabel;
        GtkWidget* signInOutButton;
        GtkWidget* startupCheckBox;
    };

    // Builds the window and its controls, showing the signed-in state; the window is returned.
    GtkWidget* windowDidLoad();
    static void onSignInOutClicked(GtkWidget* button, void* self);
    static void onStartupToggled(GtkWidget* box, void* self);

    popover::PopoverHost& popover_;  // raw, not owned
    ApiSource api_;
    platform::autostart::AutostartItem startupItem_;
    bool signedIn_ = false;
    std::optional<Controls> controls_;  // while the window is built
    ui::HeldWindow window_;             // none until first shown
};

}  // namespace app::prefs
