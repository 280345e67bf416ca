/*
 * Copies the compiled-in icon resource into an owner-only folder under the user runtime directory
 * and answers that folder, or an empty string after logging the first failure: a missing resource,
 * a folder that cannot be made or restricted, or a failed write. All cleanup sits after the single
 * branch, so every allocation is freed on each path.
 */
#include "app/ui/TrayIconFolder.h"

#include <gio/gio.h>
#include <glib/gstdio.h>

#include "app/core/AppLog.h"
#include "app/ui/AppResources.h"

namespace app::ui {

namespace {

constexpr char kIconResource[] = "/com/harlow/PalvoPlugin/icons/scalable/apps/plv-icon.svg";
constexpr char kFolderName[] = "palvo-scheduler-icons";
constexpr int kFolderMode = 0700;

}  // namespace

std::string TrayIconFolder::prepare() {
    GError* error = nullptr;
    GBytes* icon = g_resources_lookup_data(kIconResource, G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
    gchar* folder = g_build_filename(g_get_user_runtime_dir(), kFolderName, nullptr);
    gchar* file = g_strconcat(folder, "/", AppResources::kAppIcon, ".svg", nullptr);
    std::string answer;
    if (icon == nullptr) {
        core::AppLog::write("Tray icon: %s", error->message);
    } else if (g_mkdir_with_parents(folder, kFolderMode) != 0 || g_chmod(folder, kFolderMode) != 0) {
        core::AppLog::write("Tray icon: cannot make the folder %s", folder);
    } else {
        gsize size = 0;
        const auto* data = static_cast<const gchar*>(g_bytes_get_data(icon, &size));
        // Written to a temporary file renamed over the name: a link there is replaced, never followed.
        if (g_file_set_contents(file, data, static_cast<gssize>(size), &error)) {
            // The folder is answered, not the file inside it.
            answer = folder;
        } else {
            core::AppLog::write("Tray icon: %s", error->message);
        }
    }
    g_clear_error(&error);
    g_free(file);
    g_free(folder);
    if (icon != nullptr) {
        g_bytes_unref(icon);
    }
    return answer;
}

}  // namespace app::ui
