/*
 * Sends a shortcut through KeySender with Command and Shift turned into its flag bits. Each
 * failure result is logged before false is returned.
 */
#include "app/outlook/VTRKeystroke.h"

#include "app/core/AppLog.h"
#include "platform/desktop/KeySender.h"

namespace app::outlook {

using platform::desktop::KeySender;
using platform::desktop::KeySendResult;

bool VTRKeystroke::sendKey(int keyCode, bool command, bool shift) {
    // Each modifier adds its own bit; with neither, the flags are 0.
    const uint64_t flags = (command ? KeySender::kCommandFlag : 0) | (shift ? KeySender::kShiftFlag : 0);
    switch (KeySender::send(keyCode, flags)) {
        case KeySendResult::kSent:
            return true;
        case KeySendResult::kNoEventSource:
            core::AppLog::line("No event source");
            return false;
        case KeySendResult::kUnknownKey:
            // The rejected code is included in the log line.
            core::AppLog::write("Unknown key code %d: no key sent", keyCode);
            return false;
    }
    // Reached only for a result outside the listed values.
    return false;
}

bool VTRKeystroke::sendControlAndKey(int keyCode) {
    return sendKey(keyCode, true, false);
}

bool VTRKeystroke::sendControlShiftAndKey(int keyCode) {
    return sendKey(keyCode, true, true);
}

}  // namespace app::outlook
