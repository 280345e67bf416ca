// The program palvo-scheduler. Without arguments it runs the application on the desktop as its one
// instance ("com.harlow.PalvoScheduler"): a second start shows the first one's popup and ends. Three
// commands need no display and end at once: "--print-settings" prints the service settings in force (the
// client secret only as "(secure)"), "--version" the version, and "--set KEY=VALUE" stores a text setting
// in the user defaults. SIGINT, SIGTERM and the end of the session quit as the menu's Quit does; the
// library is stopped once the main loop has ended. While it runs, scripts drive its popup through the
// scripting object on its bus name (app/scripting/ScriptingService.h).
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/core/AppLog.h"
#include "app/core/AppVersion.h"
#include "app/core/ServiceSettings.h"
#include "app/delegate/AppDelegate.h"
#include "app/scripting/ScriptingService.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/mainloop/GlibMainLoop.h"
#include "platform/secrets/LibsecretStore.h"

namespace {

constexpr char kApplicationId[] = "com.harlow.PalvoScheduler";
constexpr char kNoDisplay[] = "Palvo Scheduler needs a graphical session (DISPLAY or WAYLAND_DISPLAY).";
constexpr char kUsage[] = "usage: %s [--print-settings | --version | --set KEY=VALUE]\n";

gboolean quitOnSignal(gpointer delegate) {
    static_cast<app::delegate::AppDelegate*>(delegate)->popoverController().quitClicked();
    return G_SOURCE_CONTINUE;
}

void quitAtSessionEnd(GtkApplication*, gpointer delegate) {
    static_cast<app::delegate::AppDelegate*>(delegate)->popoverController().quitClicked();
}

// Another start of the program asked this one to show itself.
void showPopup(GApplication*, gpointer delegate) {
    static_cast<app::delegate::AppDelegate*>(delegate)->popoverController().openPopover();
}

// Runs a command that needs no display; -1 when the arguments name none.
int runCommand(int argc, char** argv, const platform::defaults::UserDefaults& defaults) {
    if (argc == 2 && std::strcmp(argv[1], "--print-settings") == 0) {
        for (const std::string& line : app::core::ServiceSettings::printableLines(defaults)) {
            std::printf("%s\n", line.c_str());
        }
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Palvo Scheduler %s (%s)\n", app::core::AppVersion::kShortVersion,
                    app::core::AppVersion::kBuildVersion);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--set") == 0) {
        const std::string assignment = argv[2];
        const size_t equals = assignment.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::fprintf(stderr, kUsage, argv[0]);
            return 2;
        }
        const bool stored = defaults.set(assignment.substr(0, equals),
                                         platform::prefs::PrefValue::text(assignment.substr(equals + 1)));
        if (!stored) {
            std::fprintf(stderr, "The setting could not be stored.\n");
        }
        return stored ? 0 : 1;
    }
    if (argc != 1) {
        std::fprintf(stderr, kUsage, argv[0]);
        return 2;
    }
    return -1;
}

bool hasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return ((x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0')) &&
           gtk_init_check(nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    const platform::defaults::UserDefaults defaults(app::core::AppLog::sink());
    if (const int status = runCommand(argc, argv, defaults); status >= 0) {
        return status;
    }
    if (!hasDisplay()) {
        std::fprintf(stderr, "%s\n", kNoDisplay);
        return 1;
    }
    GtkApplication* application = gtk_application_new(kApplicationId, G_APPLICATION_DEFAULT_FLAGS);
    g_object_set(application, "register-session", TRUE, nullptr);
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(application), nullptr, &error)) {
        std::fprintf(stderr, "Palvo Scheduler could not start: %s\n", error->message);
        g_error_free(error);
        g_object_unref(application);
        return 1;
    }
    if (g_application_get_is_remote(G_APPLICATION(application))) {
        // Activates the running instance, which shows its popup, and ends.
        const int status = g_application_run(G_APPLICATION(application), 0, nullptr);
        g_object_unref(application);
        return status;
    }

    platform::mainloop::GlibMainLoop loop(app::core::AppLog::sink());
    platform::secrets::LibsecretStore secrets(app::core::AppLog::sink());
    int status = 0;
    {
        app::delegate::AppDelegate delegate(loop, defaults, secrets);
        if (!delegate.init()) {
            std::fprintf(stderr, "Palvo Scheduler could not listen for the sign-in on 127.0.0.1.\n");
            status = 1;
        } else {
            delegate.loadInterface();
            delegate.applicationWillFinishLaunching();
            delegate.applicationDidFinishLaunching();
            // Scripts reach the popup on the application's own name; a refusal is logged and the
            // program goes on without them.
            app::scripting::ScriptingService scripting(delegate.popoverController());
            scripting.registerOn(g_application_get_dbus_connection(G_APPLICATION(application)));
            g_signal_connect(application, "activate", G_CALLBACK(&showPopup), &delegate);
            g_signal_connect(application, "query-end", G_CALLBACK(&quitAtSessionEnd), &delegate);
            const guint interrupt = g_unix_signal_add(SIGINT, &quitOnSignal, &delegate);
            const guint terminate = g_unix_signal_add(SIGTERM, &quitOnSignal, &delegate);
            loop.run();
            g_source_remove(interrupt);
            g_source_remove(terminate);
            g_signal_handlers_disconnect_by_data(application, &delegate);
            scripting.unregister();
            delegate.applicationWillTerminate();
        }
    }
    g_object_unref(application);
    return status;
}
