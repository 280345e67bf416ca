/*
 * Opens a new X connection per call, after setting a process-wide error handler that ignores
 * errors, exactly once across threads.
 */
#include "platform/desktop/XDisplay.h"

#include <mutex>

namespace platform::desktop {

namespace {

int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

DisplayPtr openDisplay() {
    static std::once_flag handlerSet;
    std::call_once(handlerSet, [] { XSetErrorHandler(ignoreError); });
    return DisplayPtr(XOpenDisplay(nullptr));
}

}  // namespace platform::desktop
