// The one place where the Outlook automation calls the desktop's accessibility: each method passes its
// arguments unchanged to the AccessibleClient and returns its answer. The client is the desktop's AT-SPI
// client (on the bus AccessibilityBus names, logging to the application's log), made at the first call,
// unless one was installed; one made while no bus could be found is made again at the next call. Main
// thread only.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/AccessibleClient.h"

namespace app::outlook {

class VTRAXUIElementWrapper {
public:
    using AxElement = platform::desktop::AxElement;
    using AxError = platform::desktop::AxError;
    using AxValue = platform::desktop::AxValue;

    // Every later call goes to client; null goes back to the desktop's client. For tests.
    static void setClient(std::shared_ptr<platform::desktop::AccessibleClient> client);

    static size_t CFArrayGetCount(const std::vector<AxElement>& array) { return array.size(); }
    static const AxElement& CFArrayGetValueAtIndex(const std::vector<AxElement>& array, size_t index) {
        return array.at(index);
    }
    static AxElement CreateApplication(pid_t pid);
    static AxError CopyAttributeValues(const AxElement& element, const std::string& attribute, size_t index,
                                       size_t maxValues, std::vector<AxElement>& values);
    static AxError CopyAttributeValue(const AxElement& element, const std::string& attribute, AxValue& value);
    static AxError IsAttributeSettable(const AxElement& element, const std::string& attribute,
                                       bool& settable);
    static AxError SetAttributeValue(const AxElement& element, const std::string& attribute,
                                     const AxValue& value);
    static AxError PerformAction(const AxElement& element, const std::string& action);

private:
    static platform::desktop::AccessibleClient& client();
};

}  // namespace app::outlook
