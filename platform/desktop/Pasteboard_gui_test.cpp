#include "platform/desktop/Pasteboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <optional>
#include <string>
#include <vector>

namespace platform::desktop {
namespace {

// Another client of the display, asking for the CLIPBOARD as a pasting application does.
class ClipboardReader {
public:
    ClipboardReader() : _display(XOpenDisplay(nullptr)) {
        if (_display != nullptr) {
            _window = XCreateSimpleWindow(_display, DefaultRootWindow(_display), 0, 0, 1, 1, 0, 0, 0);
        }
    }
    ~ClipboardReader() {
        if (_display != nullptr) {
            XCloseDisplay(_display);
        }
    }
    ClipboardReader(const ClipboardReader&) = delete;
    ClipboardReader& operator=(const ClipboardReader&) = delete;

    bool open() const { return _display != nullptr; }

    // The CLIPBOARD converted to target, as bytes; none when the owner refuses or does not answer.
    std::optional<std::string> convert(const char* target) {
        const Atom clipboard = XInternAtom(_display, "CLIPBOARD", False);
        const Atom property = XInternAtom(_display, "QD_READER", False);
        XConvertSelection(_display, clipboard, XInternAtom(_display, target, False), property, _window,
                          CurrentTime);
        XFlush(_display);
        XEvent event;
        if (!waitFor(SelectionNotify, event) || event.xselection.property == None) {
            return std::nullopt;
        }
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(_display, _window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                           &count, &after, &data);
        std::string bytes;
        if (data != nullptr && format == 8) {
            bytes.assign(reinterpret_cast<const char*>(data), count);
        } else if (data != nullptr && format == 32 && type == XA_ATOM) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; ++i) {
                char* name = XGetAtomName(_display, atoms[i]);
                bytes += std::string(bytes.empty() ? "" : " ") + name;
                XFree(name);
            }
        }
        XFree(data);
        return bytes;
    }

    // Takes the CLIPBOARD away, as another application copying does.
    void takeClipboard() {
        XSetSelectionOwner(_display, XInternAtom(_display, "CLIPBOARD", False), _window, CurrentTime);
        XSync(_display, False);
    }

private:
    // Waits up to 5 s for an event of the type.
    bool waitFor(int type, XEvent& event) {
        for (int round = 0; round < 50; ++round) {
            while (XPending(_display) > 0) {
                XNextEvent(_display, &event);
                if (event.type == type) {
                    return true;
                }
            }
            pollfd watch{ConnectionNumber(_display), POLLIN, 0};
            ::poll(&watch, 1, 100);
        }
        return false;
    }

    Display* _display;
    Window _window = None;
};

TEST(PasteboardGuiTest, OffersRtfAndExactlyItsThreeTargets) {
    ClipboardReader reader;
    ASSERT_TRUE(reader.open());
    Pasteboard pasteboard(nullptr);
    ASSERT_EQ(PasteboardResult::kSet, pasteboard.setRtf("{\\rtf1 one}"));
    EXPECT_EQ(std::optional<std::string>("TARGETS TIMESTAMP text/rtf"), reader.convert("TARGETS"));
    EXPECT_EQ(std::optional<std::string>("{\\rtf1 one}"), reader.convert("text/rtf"));
    EXPECT_EQ(std::nullopt, reader.convert("UTF8_STRING"));

    // Too large: refused, and what was offered stays.
    EXPECT_EQ(PasteboardResult::kTooLarge, pasteboard.setRtf(std::string(Pasteboard::kMaxBytes + 1, 'x')));
    EXPECT_EQ(std::optional<std::string>("{\\rtf1 one}"), reader.convert("text/rtf"));

    const std::string largest(Pasteboard::kMaxBytes, 'y');
    ASSERT_EQ(PasteboardResult::kSet, pasteboard.setRtf(largest));
    EXPECT_EQ(std::optional<std::string>(largest), reader.convert("text/rtf"));
}

TEST(PasteboardGuiTest, LosesItsDataToTheNextOwnerAndTakesItBack) {
    ClipboardReader reader;
    ASSERT_TRUE(reader.open());
    Pasteboard pasteboard(nullptr);
    ASSERT_EQ(PasteboardResult::kSet, pasteboard.setRtf("{\\rtf1 first}"));
    reader.takeClipboard();
    ASSERT_EQ(PasteboardResult::kSet, pasteboard.setRtf("{\\rtf1 second}"));
    EXPECT_EQ(std::optional<std::string>("{\\rtf1 second}"), reader.convert("text/rtf"));
}

}  // namespace
}  // namespace platform::desktop
