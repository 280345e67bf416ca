// Waits of the desktop tests on GLib's default main context: run it until a condition holds. The bound
// is a safety net against a hang, never a measure of time; a condition that no event of its own
// announces is looked at again every 20 ms. Test code only; the thread that runs the context.
#pragma once

#include <glib.h>

#include <functional>

namespace qdtest {

// Runs the default main context until condition holds; false when boundSeconds passed first.
inline bool runMainContextUntil(const std::function<bool()>& condition, guint boundSeconds = 60) {
    constexpr guint kLookAgainMs = 20;
    bool expired = false;
    const guint guard = g_timeout_add_seconds(
        boundSeconds,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired);
    const guint poll = g_timeout_add(
        kLookAgainMs, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!condition() && !expired) {
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(poll);
    if (!expired) {
        g_source_remove(guard);
    }
    return !expired;
}

}  // namespace qdtest
