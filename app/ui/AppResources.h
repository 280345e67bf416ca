// The application's own pictures, compiled into the program as a GResource (resources/): the icon "plv-icon"
// and the signed-in view's teaser. The icon joins the icon theme through installIcons(). Main thread only,
// after the toolkit is set up.
#pragma once

namespace app::ui {

class AppResources {
public:
    static constexpr char kAppIcon[] = "plv-icon";
    // The teaser picture, 300 x 105.
    static constexpr char kTeaserPath[] = "/com/harlow/PalvoPlugin/teaser.svg";

    // Makes the resource's icons part of the default icon theme; later calls do nothing.
    static void installIcons();
};

}  // namespace app::ui
