// The least of an accessibility interface the application needs: the application element of a process,
// and reading, testing and writing an element's attributes, by the attribute names of the Outlook
// automation ("AXChildren", "AXRole", "AXValue", ...), and performing its actions. AtspiClient serves it
// over the desktop's accessibility bus; tests may put their own behind it. Implementations say on which
// thread they may be used.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/desktop/AxError.h"
#include "platform/desktop/AxValue.h"

namespace platform::desktop {

class AccessibleClient {
public:
    virtual ~AccessibleClient() = default;

    // The application element of process pid; nothing is asked until it is used.
    virtual AxElement applicationElement(pid_t pid) = 0;

    // The attribute's value into out; out untouched on failure.
    virtual AxError copyAttributeValue(const AxElement& element, const std::string& attribute,
                                       AxValue& out) = 0;

    // At most maxValues elements of a list attribute ("AXChildren"; of an application also "AXWindows",
    // every top-level window it has open, shown or not), from index on, into out (emptied first); an index
    // past the end gives an empty list.
    virtual AxError copyAttributeValues(const AxElement& element, const std::string& attribute, size_t index,
                                        size_t maxValues, std::vector<AxElement>& out) = 0;

    // Whether the attribute can be written, into settable; false on failure.
    virtual AxError isAttributeSettable(const AxElement& element, const std::string& attribute,
                                        bool& settable) = 0;

    // Writes the attribute. Focusing an element ("AXFocused") never brings its window in front.
    virtual AxError setAttributeValue(const AxElement& element, const std::string& attribute,
                                      const AxValue& value) = 0;

    // Performs the named action ("AXPress").
    virtual AxError performAction(const AxElement& element, const std::string& action) = 0;
};

}  // namespace platform::desktop
