#include "app/ui/AppResources.h"

#include <gtk/gtk.h>

namespace app::ui {

namespace {

// Holds icons below it as an icon theme's folders do ("scalable/apps/plv-icon.svg").
constexpr char kIconsPath[] = "/com/harlow/PalvoPlugin/icons";

}  // namespace

void AppResources::installIcons() {
    static bool installed = false;
    if (!installed) {
        gtk_icon_theme_add_resource_path(gtk_icon_theme_get_default(), kIconsPath);
        installed = true;
    }
}

}  // namespace app::ui
