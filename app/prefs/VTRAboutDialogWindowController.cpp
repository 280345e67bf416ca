/*
 * Builds and shows the about window and serves its update button. showWindow presents the
 * GtkWidget held by window_, which is constructed with windowDidLoad as its builder and with a
 * callback that drops parts_, so the part getters return null whenever the window is not built.
 * windowDidLoad lays out the name, the version line from versionLine, the legal line and the text
 * of readNotices(noticesPath_) under a button. The button's handler reaches checkForUpdates
 * through the controller pointer given as signal data.
 */
#include "app/prefs/VTRAboutDialogWindowController.h"

#include <gtk/gtk.h>

#include <climits>
#include <vector>

#include "app/core/AppIdentity.h"
#include "app/core/AppVersion.h"
#include "app/update/VTRUpdateController.h"
#include "platform/fd/RegularFile.h"
#include "platform/process/ExecutablePath.h"

namespace app::prefs {

namespace {

constexpr int kAboutBorder = 12;     // pixels around and between the parts
constexpr int kNoticesWidth = 480;   // pixels
constexpr int kNoticesHeight = 260;  // pixels

}  // namespace

// The second callback resets parts_, keeping the part getters in step with the window held by
// window_.
VTRAboutDialogWindowController::VTRAboutDialogWindowController(UpdaterSource updater, std::string noticesPath)
    : updater_(std::move(updater)),
      noticesPath_(std::move(noticesPath)),
      window_([this] { return windowDidLoad(); }, [this](GtkWidget*) { parts_.reset(); }) {}

void VTRAboutDialogWindowController::showWindow() {
    gtk_window_present(GTK_WINDOW(window_.get()));
}

void VTRAboutDialogWindowController::checkForUpdates() {
    // Nothing happens when updater_ is empty or when it returns null, as before the delegate has
    // an update controller.
    if (update::VTRUpdateController* updater = updater_ ? updater_() : nullptr) {
        updater->checkForUpdates();
    }
}

std::string VTRAboutDialogWindowController::versionLine(const char* shortVersion, const char* buildVersion) {
    // kVersionFormat takes the short version first and the build second: "1.0.0" and "1" give
    // "Version 1.0.0 (1)".
    gchar* line = g_strdup_printf(kVersionFormat, shortVersion, buildVersion);
    std::string text = line;
    g_free(line);
    return text;
}

std::string VTRAboutDialogWindowController::defaultNoticesPath() {
    // One byte beyond PATH_MAX leaves room for the terminator; the vector starts zero-filled, so
    // the buffer is read below as a C string.
    std::vector<char> path(PATH_MAX + 1);
    // A non-zero result is a failure, and the empty path it returns makes readNotices show
    // nothing.
    if (platform::process::readExecutablePath(path.data(), path.size()) != 0) {
        return {};
    }
    const std::string program = path.data();
    // Everything after the last slash is dropped: /opt/app/bin/prog becomes
    // /opt/app/bin/kNoticesFolder/kNoticesFile.
    return program.substr(0, program.rfind('/')) + "/" + kNoticesFolder + "/" + kNoticesFile;
}

std::string VTRAboutDialogWindowController::readNotices(const std::string& path) {
    std::string text;
    // Any failure gives empty text: a missing file, something other than a regular file (a folder,
    // say), or a file above kMaxNoticesSize bytes. A file of exactly that size is still read.
    if (platform::fd::readRegularFile(path, kMaxNoticesSize, platform::fd::LinkAtName::kFollow, text) != 0) {
        return {};
    }
    // Bytes that are not valid UTF-8 are replaced, so a lone 0xE9 becomes U+FFFD; the text buffer
    // below needs valid UTF-8.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string shown = valid;
    g_free(valid);
    return shown;
}

GtkWidget* VTRAboutDialogWindowController::windowDidLoad() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), kTitle);
    gtk_container_set_border_width(GTK_CONTAINER(window), kAboutBorder);
    // Centred on the screen; the GUI test checks this within a tolerance.
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    // Shown again from the popup's menu: closing only hides it.
    g_signal_connect(window, "delete-event", G_CALLBACK(&gtk_widget_hide_on_delete), nullptr);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, kAboutBorder);
    GtkWidget* title = gtk_label_new(core::AppIdentity::kName);
    GtkWidget* version =
        gtk_label_new(versionLine(core::AppVersion::kShortVersion, core::AppVersion::kBuildVersion).c_str());
    GtkWidget* copyright = gtk_label_new(core::AppIdentity::kCopyright);
    GtkWidget* licenses = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(licenses), FALSE);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(licenses), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(licenses), GTK_WRAP_WORD_CHAR);
    const std::string notices = readNotices(noticesPath_);
    // The buffer gets plain text, so tags and ampersands in the notices show as written; the
    // explicit length covers the whole string.
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(licenses)), notices.data(),
                             static_cast<gint>(notices.size()));
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    // The scroller fixes the notices area at 480 by 260 pixels and, being packed with expand and
    // fill, also takes any extra height.
    gtk_widget_set_size_request(scroller, kNoticesWidth, kNoticesHeight);
    gtk_container_add(GTK_CONTAINER(scroller), licenses);
    GtkWidget* update = gtk_button_new_with_label(kCheckForUpdates);
    gtk_widget_set_halign(update, GTK_ALIGN_CENTER);
    g_signal_connect(update, "clicked", G_CALLBACK(&onCheckForUpdatesClicked), this);

    gtk_box_pack_start(GTK_BOX(box), title, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), version, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), copyright, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), scroller, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(box), update, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    // Only the box is shown, so the window itself appears only when showWindow presents it.
    gtk_widget_show_all(box);
    // parts_ is set only once every widget exists, so the getters never return a partly built
    // window.
    parts_ = Parts{title, version, copyright, licenses, update};
    return window;
}

void VTRAboutDialogWindowController::onCheckForUpdatesClicked(GtkWidget*, void* self) {
    static_cast<VTRAboutDialogWindowController*>(self)->checkForUpdates();
}

}  // namespace app::prefs
