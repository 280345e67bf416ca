#include "platform/desktop/KeySender.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <vector>

#include "platform/desktop/XDisplay.h"

namespace platform::desktop {

namespace {

struct KeyEntry {
    int code;
    unsigned long keysym;
};

// The virtual key codes of the ANSI layout's letters and digits.
constexpr KeyEntry kKeys[] = {
    {0, XK_a},  {1, XK_s},  {2, XK_d},  {3, XK_f},  {4, XK_h},  {5, XK_g},  {6, XK_z},  {7, XK_x},
    {8, XK_c},  {9, XK_v},  {11, XK_b}, {12, XK_q}, {13, XK_w}, {14, XK_e}, {15, XK_r}, {16, XK_y},
    {17, XK_t}, {18, XK_1}, {19, XK_2}, {20, XK_3}, {21, XK_4}, {22, XK_6}, {23, XK_5}, {25, XK_9},
    {26, XK_7}, {28, XK_8}, {29, XK_0}, {31, XK_o}, {32, XK_u}, {34, XK_i}, {35, XK_p}, {37, XK_l},
    {38, XK_j}, {40, XK_k}, {45, XK_n}, {46, XK_m},
};

}  // namespace

unsigned long KeySender::keysymOf(int keyCode) {
    for (const KeyEntry& entry : kKeys) {
        if (entry.code == keyCode) {
            return entry.keysym;
        }
    }
    return 0;
}

KeySendResult KeySender::send(int keyCode, uint64_t flags) {
    const DisplayPtr display = openDisplay();
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!display || !XTestQueryExtension(display.get(), &eventBase, &errorBase, &major, &minor)) {
        return KeySendResult::kNoEventSource;
    }
    const unsigned long keysym = keysymOf(keyCode);
    const KeyCode key = keysym != 0 ? XKeysymToKeycode(display.get(), keysym) : 0;
    if (key == 0) {
        return KeySendResult::kUnknownKey;
    }
    std::vector<KeyCode> modifiers;
    if ((flags & kCommandFlag) != 0) {
        modifiers.push_back(XKeysymToKeycode(display.get(), XK_Control_L));
    }
    if ((flags & kShiftFlag) != 0) {
        modifiers.push_back(XKeysymToKeycode(display.get(), XK_Shift_L));
    }
    // A keyboard without the modifier would send the key bare: a different shortcut.
    for (KeyCode modifier : modifiers) {
        if (modifier == 0) {
            return KeySendResult::kUnknownKey;
        }
    }
    for (KeyCode modifier : modifiers) {
        XTestFakeKeyEvent(display.get(), modifier, True, CurrentTime);
    }
    XTestFakeKeyEvent(display.get(), key, True, CurrentTime);
    XTestFakeKeyEvent(display.get(), key, False, CurrentTime);
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier) {
        XTestFakeKeyEvent(display.get(), *modifier, False, CurrentTime);
    }
    XSync(display.get(), False);
    return KeySendResult::kSent;
}

}  // namespace platform::desktop
