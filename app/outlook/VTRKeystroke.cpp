#include "app/outlook/VTRKeystroke.h"

#include "app/core/AppLog.h"
#include "platform/desktop/KeySender.h"

namespace app::outlook {

using platform::desktop::KeySender;
using platform::desktop::KeySendResult;

void VTRKeystroke::sendKey(int keyCode, bool command, bool shift) {
    const uint64_t flags = (command ? KeySender::kCommandFlag : 0) | (shift ? KeySender::kShiftFlag : 0);
    switch (KeySender::send(keyCode, flags)) {
        case KeySendResult::kSent:
            break;
        case KeySendResult::kNoEventSource:
            core::AppLog::line("No event source");
            break;
        case KeySendResult::kUnknownKey:
            core::AppLog::write("Unknown key code %d: no key sent", keyCode);
            break;
    }
}

void VTRKeystroke::sendControlAndKey(int keyCode) {
    sendKey(keyCode, true, false);
}

void VTRKeystroke::sendControlShiftAndKey(int keyCode) {
    sendKey(keyCode, true, true);
}

}  // namespace app::outlook
