// The about window: the program's name, "Version <short> (<build>)", the legal line and the third-party
// notices (the plain-text file "Third Party Notices" installed with the program), and a button that starts
// an update check. The popup controller makes it once and shows it from its menu; the window is built the
// first time it is shown and hidden, not destroyed, when closed; destroyed by another program, it is
// forgotten and built again when next shown. Reaches the update controller through the application
// delegate's getter at each use. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/prefs/AppWindow.h"
#include "app/ui/HeldWindow.h"

typedef struct _GtkWidget GtkWidget;

namespace app::update {
class VTRUpdateController;
}

namespace app::prefs {

class VTRAboutDialogWindowController : public AppWindow {
public:
    static constexpr char kTitle[] = "About Palvo Scheduler";
    static constexpr char kVersionFormat[] = "Version %s (%s)";
    static constexpr char kCheckForUpdates[] = "Check for Updates\u2026";
    static constexpr char kNoticesFile[] = "Third Party Notices";
    // Where the notices are installed, relative to the program's folder.
    static constexpr char kNoticesFolder[] = "../share/palvo-scheduler";
    // A notices file larger than this is not shown.
    static constexpr size_t kMaxNoticesSize = 1024 * 1024;  // bytes

    // The application delegate's update controller; null while there is none.
    using UpdaterSource = std::function<update::VTRUpdateController*()>;

    // noticesPath: the notices file; defaultNoticesPath() in the program.
    VTRAboutDialogWindowController(UpdaterSource updater, std::string noticesPath);
    VTRAboutDialogWindowController(const VTRAboutDialogWindowController&) = delete;
    VTRAboutDialogWindowController& operator=(const VTRAboutDialogWindowController&) = delete;

    // Builds the window when there is none (windowDidLoad), then presents it.
    void showWindow() override;
    // The button's action: the update controller's check with the updater's own windows.
    void checkForUpdates();

    // "Version <short> (<build>)".
    static std::string versionLine(const char* shortVersion, const char* buildVersion);
    // The notices file beside the running program: <program's folder>/kNoticesFolder/kNoticesFile; empty
    // when the program's path is unknown.
    static std::string defaultNoticesPath();
    // The file's text as UTF-8 (invalid bytes replaced); empty when it is missing, unreadable or too large.
    static std::string readNotices(const std::string& path);

    // The window and its parts; null while the window is not built.
    GtkWidget* window() const { return window_.find(); }
    GtkWidget* titleLabel() const { return parts_ ? parts_->titleLabel : nullptr; }
    GtkWidget* versionLabel() const { return parts_ ? parts_->versionLabel : nullptr; }
    GtkWidget* copyrightLabel() const { return parts_ ? parts_->copyrightLabel : nullptr; }
    GtkWidget* licensesTextField() const { return parts_ ? parts_->licensesTextField : nullptr; }
    GtkWidget* updateButton() const { return parts_ ? parts_->updateButton : nullptr; }

private:
    // The parts, all in the window.
    struct Parts {
        GtkWidget* titleLabel;
        GtkWidget* versionLabel;
        GtkWidget* copyrightLabel;
        GtkWidget* licensesTextField;  // a read-only text view
        GtkWidget* updateButton;
    };

    // Builds the window and its parts; the window is returned.
    GtkWidget* windowDidLoad();
    static void onCheckForUpdatesClicked(GtkWidget* button, void* self);

    UpdaterSource updater_;
    std::string noticesPath_;
    std::optional<Parts> parts_;  // while the window is built
    ui::HeldWindow window_;       // none until first shown
};

}  // namespace app::prefs
