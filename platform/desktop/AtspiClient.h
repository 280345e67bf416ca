// The AccessibleClient of the desktop: speaks AT-SPI over the accessibility bus (AccessibilityBus gives
// its address), one call per question with AtspiConnection's time-out and quiet period, and shows each
// accessible object as an element of the Outlook automation through AxRoleMap. An application element
// is the registered application whose bus connection belongs to the process, never this process; its
// children are its shown top-level windows, front first as the window list stacks them. Windows are activated
// through WindowList. Answers: an element or application gone kInvalidElement, no answer in time
// kCannotComplete, a missing interface kAttributeUnsupported, no value kNoValue, an offset out of range
// kIllegalArgument. Not thread-safe: used on the main thread only.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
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

    // The index in stacking (the window list) of the X window that shows the frame element: the one of the
    // element's process with the frame's title, of several such the one at the frame's extents. kFailure,
    // logged, when no single window is found.
    AxError windowOfFrame(const AxElement& element, const std::vector<WindowInfo>& stacking, size_t& index);
    // Orders frames as the window manager stacks their windows, front first; frames whose window is not
    // found follow, in the order given.
    void sortFrontToBack(std::vector<AxElement>& frames);

    AtspiConnection connection_;
    WindowList windows_;
    logline::LogLine log_;  // may be empty
};

}  // namespace platform::desktop
