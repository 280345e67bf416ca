// The AccessibleClient of the desktop: speaks AT-SPI over the accessibility bus (AccessibilityBus gives
// its address), one call per question with AtspiConnection's time-out and quiet period, and shows each
// accessible object as an element of the Outlook automation through AxRoleMap. An application element
// is the registered application whose bus connection belongs to the process, never this process. What
// the window manager shows decides which of its top-level windows are shown: its children ("AXChildren")
// are those shown on the current workspace, front first as the window manager stacks them, up to the
// first place that a window the toolkit shows without an X window of its own could hold, while its
// windows ("AXWindows") are all the top-level windows it has open, minimised ones and those on other
// workspaces too. Windows are activated through WindowList, only when shown here. Elements are focused
// only in the active window: the toolkit presents the window of an element it focuses, which would put it
// in front of the one the user works in; an element of another window answers kFailure and its window
// keeps its own focus. Answers: an element or application gone kInvalidElement, no answer in time
// kCannotComplete, a missing interface kAttributeUnsupported, no value kNoValue, an offset out of range
// kIllegalArgument. Not thread-safe: used on the main thread only.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/desktop/AccessibleClient.h"
#include "platform/desktop/AtspiConnection.h"
#include "platform/desktop/WindowList.h"
#include "platform/logline/LogLine.h"

namespace platform::desktop {

class AtspiClient : public AccessibleClient {
public:
    AtspiClient(std::string busAddress, logline::LogLine log,
                AtspiConnection::UptimeClock clock = &clock::uptimeMicroseconds,
                std::chrono::milliseconds timeout = AtspiConnection::kCallTimeout);

    AxElement applicationElement(pid_t pid) override;
    AxError copyAttributeValue(const AxElement& element, const std::string& attribute, AxValue& out) override;
    AxError copyAttributeValues(const AxElement& element, const std::string& attribute, size_t index,
                                size_t maxValues, std::vector<AxElement>& out) override;
    AxError isAttributeSettable(const AxElement& element, const std::string& attribute,
                                bool& settable) override;
    AxError setAttributeValue(const AxElement& element, const std::string& attribute,
                              const AxValue& value) override;
    AxError performAction(const AxElement& element, const std::string& action) override;

private:
    using States = std::array<uint32_t, 2>;  // the state set, bit n of word n / 32

    // The element with its connection: an application element found through the registry.
    AxError resolve(const AxElement& element, AxElement& resolved);
    // A call on the interface; an unknown method of a live object means the interface is missing, of a
    // gone one that the element is gone.
    AxError callOn(const AxElement& element, const char* interface, const char* method, GVariant* parameters,
                   const char* replyType, GVariantPtr& reply);
    AxError propertyOf(const AxElement& element, const char* interface, const char* name, GVariantPtr& value);
    // The failure of a call on the element, with an unknown-method failure told apart by asking its role.
    AxError failureOn(const AxElement& element, AxError failure);

    AxError roleOf(const AxElement& element, uint32_t& role);
    AxError statesOf(const AxElement& element, States& states);
    AxError interfacesOf(const AxElement& element, std::vector<std::string>& interfaces);
    AxError children(const AxElement& element, std::vector<AxElement>& out);

    AxError readRole(const AxElement& element, bool description, AxValue& out);
    AxError readIdentifier(const AxElement& element, AxValue& out);
    AxError readValue(const AxElement& element, AxValue& out);
    AxError readState(const AxElement& element, uint32_t state, AxValue& out);
    AxError readFrontmost(const AxElement& element, AxValue& out);
    AxError readSelectedRange(const AxElement& element, AxValue& out);
    AxError readCommandCharacter(const AxElement& element, AxValue& out);

    AxError writeValue(const AxElement& element, const AxValue& value);
    AxError writeSelectedRange(const AxElement& element, const AxValue& value);
    AxError writeFocused(const AxElement& element, const AxValue& value);
    AxError writeMain(const AxElement& element, const AxValue& value);
    AxError writeFrontmost(const AxElement& element, const AxValue& value);

    // The X window of a top-level window of an application among those the window manager manages, with
    // what it shows of it (shown here, minimised, on another workspace); kFailure, logged, when no single
    // one is found (see windowOfFrame).
    AxError xWindowOf(const AxElement& window, WindowInfo& shown);
    // The top-level window that holds the element (the element itself for a window): the last one up its
    // parents before the application. kInvalidElement for an element taken out of its window.
    AxError windowOf(const AxElement& element, AxElement& window);
    // Whether the element is in the window the window manager has active.
    AxError isInActiveWindow(const AxElement& element, bool& active);

    // A top-level window as its X window shows it too: its title and its place and size on the screen.
    struct Frame {
        std::string title;
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;

        bool operator==(const Frame& other) const {
            return title == other.title && x == other.x && y == other.y && width == other.width &&
                   height == other.height;
        }
    };

    // The children the object lists, in its order; an application's are all its top-level windows.
    AxError listedChildren(const AxElement& element, std::vector<AxElement>& out);

    // An application's top-level windows as the window manager shows them: each window the toolkit lists
    // with its X window among those the window manager manages, which tells whether it is shown here,
    // minimised or on another workspace. The one answer to which windows an application shows.
    struct WindowsAsShown {
        std::vector<AxElement> listed;           // the toolkit's top-level windows, in its order
        std::vector<WindowInfo> managed;         // the window manager's windows, front to back
        std::vector<std::optional<size_t>> xOf;  // listed[n]'s X window in managed; none when not found
        // The frames of the windows the toolkit shows, as in listed; none for one it does not show, and
        // for one whose frame cannot be read.
        std::vector<std::optional<Frame>> frames;
        std::vector<bool> showing;  // whether the toolkit shows listed[n]
    };
    AxError windowsAsShown(const AxElement& application, WindowsAsShown& out);
    // The windows of the application shown on the current workspace, front first as the window manager
    // stacks them, as far as their order is known: a window that the toolkit shows without an X window of
    // its own may stand anywhere its X window could, and the list ends before the first such place, so
    // that a window behind it is never taken for one in front.
    AxError shownWindows(const AxElement& application, std::vector<AxElement>& out);
    // The first place in managed (front to back) that a window the toolkit shows without a matched X
    // window could hold: a free X window of the process with its title, the front (0) when more of them
    // have that title than X windows that could be theirs (shown, put away or withdrawn); none when each
    // such window is one the window manager does not show here.
    std::optional<size_t> firstUnknownPlace(const WindowsAsShown& windows, pid_t pid);
    AxError frameOf(const AxElement& window, Frame& frame);
    // The index in managed of the X window that shows windows[at], one of the windows of an application
    // that the toolkit shows, with their frames: the one of that process with the frame's title, of several
    // such the one at the frame's place. Twins, windows of one title at one place, are told apart by age:
    // the toolkit lists the windows in the order it last showed them and the window manager in the order
    // it last mapped them (minimising and moving to another workspace are neither), so the n-th twin of
    // the one is the n-th of the other. kFailure, logged, when no single window is found.
    AxError windowOfFrame(const std::vector<AxElement>& windows,
                          const std::vector<std::optional<Frame>>& frames, size_t at,
                          const std::vector<WindowInfo>& managed, size_t& index);
    // Logs that no single X window shows the frame: kFailure.
    AxError noSingleWindow(const Frame& frame, pid_t pid);

    AtspiConnection connection_;
    WindowList windows_;
    logline::LogLine log_;  // may be empty
};

}  // namespace platform::desktop
