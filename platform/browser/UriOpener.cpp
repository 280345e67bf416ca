/*
 * Starts the opener program asynchronously with GLib and reports its end through a child watch on
 * the default main context. open checks the address, spawns the program with the address as its
 * only argument, and hands a heap-allocated PendingOpen to the watch. onOpenerEnded takes that
 * ownership back, closes the pid, logs a nonzero status and calls the completion.
 */
#include "platform/browser/UriOpener.h"

#include <glib.h>
#include <sys/wait.h>

#include <memory>
#include <utility>

namespace platform::browser {

namespace {

// What the child watch keeps until the opener has ended.
struct PendingOpen {
    logline::LogLine log;
    UriOpener::Completion done;
    std::string program;
};

void onOpenerEnded(GPid pid, gint waitStatus, gpointer data) {
    // Taking ownership back first frees the pending state on every path once the callback returns.
    std::unique_ptr<PendingOpen> pending(static_cast<PendingOpen*>(data));
    g_spawn_close_pid(pid);
    // An end by signal, or any end other than a normal exit, becomes kSignalled.
    const int status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : UriOpener::kSignalled;
    if (status != 0 && pending->log) {
        pending->log(pending->program + " ended with status " + std::to_string(status));
    }
    if (pending->done) {
        pending->done(status);
    }
}

}  // namespace

UriOpener::UriOpener(logline::LogLine log, std::string program)
    : log_(std::move(log)), program_(std::move(program)) {}

bool UriOpener::open(const std::string& address, Completion done) const {
    // An address starting with '-' would reach the opener as an option; it and the empty address
    // are refused before anything starts.
    if (address.empty() || address.front() == '-') {
        if (log_) {
            log_("Refused to open the address \"" + address + "\"");
        }
        return false;
    }
    gchar* argv[] = {const_cast<gchar*>(program_.c_str()), const_cast<gchar*>(address.c_str()), nullptr};
    GPid pid = 0;
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr,
                       static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                       nullptr, &pid, &error)) {
        if (log_) {
            log_(program_ + " did not start: " + error->message);
        }
        g_error_free(error);
        return false;
    }
    // The watch owns the pending outcome until the opener has ended.
    g_child_watch_add(pid, &onOpenerEnded,
                      std::make_unique<PendingOpen>(PendingOpen{log_, std::move(done), program_}).release());
    return true;
}

}  // namespace platform::browser
