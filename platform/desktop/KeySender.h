// Synthesises key presses on the X display through the XTest extension: the least of an event source
// the application needs to send shortcuts to the front window. Keys are named by the virtual key codes
// of the ANSI keyboard layout (letters and digits); the Command flag presses Control, the Shift flag
// Shift. Each call opens its own connection to the display ($DISPLAY) and closes it. Stateless; safe on
// any thread.
#pragma once

#include <cstdint>

namespace platform::desktop {

enum class KeySendResult {
    kSent,
    kNoEventSource,  // no display, or the display lacks XTest
    kUnknownKey,     // the code names no letter or digit, or the keyboard lacks its key or a modifier
};

class KeySender {
public:
    static constexpr uint64_t kCommandFlag = 0x100000;
    static constexpr uint64_t kShiftFlag = 0x20000;

    // The X key symbol of an ANSI virtual key code; 0 for a code that names no letter or digit.
    static unsigned long keysymOf(int keyCode);

    // Presses the flags' modifiers, presses and releases the key, then releases the modifiers, and
    // waits until the display has taken all of it. Nothing is sent unless the result is kSent.
    static KeySendResult send(int keyCode, uint64_t flags);
};

}  // namespace platform::desktop
