// Keyboard shortcuts for the front window: one key pressed and released with Command (on this desktop
// the Control key) and optionally Shift. Key codes are the ANSI layout's virtual key codes (9 is V). A
// shortcut that cannot be sent is logged and lost; the caller learns only whether it went out. Stateless;
// the main thread.
#pragma once

namespace app::outlook {

class VTRKeystroke {
public:
    // Presses the modifiers asked for, presses and releases the key, then releases the modifiers; whether
    // the key went out.
    static bool sendKey(int keyCode, bool command, bool shift);
    // Command with the key (despite the name: Command, not Control).
    static bool sendControlAndKey(int keyCode);
    // Command and Shift with the key.
    static bool sendControlShiftAndKey(int keyCode);
};

}  // namespace app::outlook
