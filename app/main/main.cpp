// The program palvo-scheduler. "--print-settings" prints the service settings in force, the client
// secret only as "(secure)", and ends; otherwise the application runs on the GLib main loop until it is
// ended.
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/core/AppLog.h"
#include "app/core/ServiceSettings.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/mainloop/GlibMainLoop.h"

namespace {

// Ends the loop on SIGINT and SIGTERM, so that work waiting for the main thread is released.
gboolean endLoop(gpointer loop) {
    static_cast<platform::mainloop::GlibMainLoop*>(loop)->end();
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    const platform::defaults::UserDefaults defaults(app::core::AppLog::sink());
    if (argc == 2 && std::strcmp(argv[1], "--print-settings") == 0) {
        for (const std::string& line : app::core::ServiceSettings::printableLines(defaults)) {
            std::printf("%s\n", line.c_str());
        }
        return 0;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--print-settings]\n", argv[0]);
        return 2;
    }
    platform::mainloop::GlibMainLoop loop(app::core::AppLog::sink());
    g_unix_signal_add(SIGINT, &endLoop, &loop);
    g_unix_signal_add(SIGTERM, &endLoop, &loop);
    loop.run();
    return 0;
}
