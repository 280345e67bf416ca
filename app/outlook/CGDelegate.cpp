/*
 * Builds a fresh window list on each call, logging to the app's log sink, and returns its windows.
 */
#include "app/outlook/CGDelegate.h"

#include "app/core/AppLog.h"
#include "platform/desktop/WindowList.h"

namespace app::outlook {

std::vector<platform::desktop::WindowInfo> CGDelegate::WindowListCopyWindowInfo() {
    return platform::desktop::WindowList(core::AppLog::sink()).windows();
}

}  // namespace app::outlook
