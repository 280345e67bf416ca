// Window properties read and written as the X server holds them. Xlib hands the items of a 32-bit
// property out, and takes them in, as C longs: 64 bits wide here, and sign-extended on the way out, so
// that 0xFFFFFFFF (a window on every workspace, say) would read as all ones. These give and take the 32
// bits themselves. Any thread, with a display connection of its own.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::desktop {

class XProperty {
public:
    // The items of the 32-bit property of that type (cardinals, windows, atoms); empty when it is unset
    // or of another type or format.
    static std::vector<uint32_t> read32(Display* display, Window window, Atom property, Atom type);

    // The bytes of the 8-bit property of that type (a text); empty when it is unset or of another type or
    // format.
    static std::string readText(Display* display, Window window, Atom property, Atom type);

    // Replaces the property with the items, as a 32-bit property of that type.
    static void write32(Display* display, Window window, Atom property, Atom type,
                        const std::vector<uint32_t>& items);
};

}  // namespace platform::desktop
