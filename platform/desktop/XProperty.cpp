/*
 * Reads and writes 32-bit and 8-bit window properties, passing items as uint32_t and bytes rather
 * than Xlib's longs. Both readers go through readRaw, which fetches the property and answers null
 * unless its type and format are the ones asked for. The caller frees whatever readRaw returns
 * with XFree.
 */
#include "platform/desktop/XProperty.h"

namespace platform::desktop {

namespace {

// The property's data when it is of the type and format; null otherwise. Freed with XFree.
unsigned char* readRaw(Display* display, Window window, Atom property, Atom type, int format,
                       unsigned long& count) {
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    count = 0;
    // The length asked for is 1 << 16 in 32-bit units, at most 262 144 bytes, and the property is
    // read without being deleted.
    if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, type, &actualType, &actualFormat,
                           &count, &after, &data) != Success ||
        data == nullptr) {
        return nullptr;
    }
    // Data of any other type or format is freed here and answered as null, which the readers turn
    // into an empty result.
    if (actualType != type || actualFormat != format) {
        XFree(data);
        return nullptr;
    }
    return data;
}

}  // namespace

std::vector<uint32_t> XProperty::read32(Display* display, Window window, Atom property, Atom type) {
    std::vector<uint32_t> out;
    unsigned long count = 0;
    unsigned char* data = readRaw(display, window, property, type, 32, count);
    if (data != nullptr) {
        // Format-32 items arrive as C longs; the cast keeps the low 32 bits, so a stored
        // 0xFFFFFFFF that Xlib hands out as -1 comes back as 0xFFFFFFFF.
        const auto* items = reinterpret_cast<const long*>(data);
        out.reserve(count);
        for (unsigned long n = 0; n < count; ++n) {
            out.push_back(static_cast<uint32_t>(items[n]));
        }
        XFree(data);
    }
    return out;
}

std::string XProperty::readText(Display* display, Window window, Atom property, Atom type) {
    std::string out;
    unsigned long count = 0;
    unsigned char* data = readRaw(display, window, property, type, 8, count);
    if (data != nullptr) {
        // For format 8, count is a byte count, so the text is taken by length, with no terminator
        // assumed.
        out.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return out;
}

void XProperty::write32(Display* display, Window window, Atom property, Atom type,
                        const std::vector<uint32_t>& items) {
    // Xlib sends the low 32 bits of each long.
    const std::vector<long> longs(items.begin(), items.end());
    XChangeProperty(display, window, property, type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(longs.data()), static_cast<int>(longs.size()));
}

}  // namespace platform::desktop
