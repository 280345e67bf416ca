#include "app/outlook/VTRAXUIElementWrapper.h"

#include <utility>

#include "app/core/AppLog.h"
#include "platform/desktop/AccessibilityBus.h"
#include "platform/desktop/AtspiClient.h"

namespace app::outlook {

namespace {

// The installed client, else the desktop's once made; used on the main thread only.
std::shared_ptr<platform::desktop::AccessibleClient>& current() {
    static std::shared_ptr<platform::desktop::AccessibleClient> instance;
    return instance;
}

}  // namespace

void VTRAXUIElementWrapper::setClient(std::shared_ptr<platform::desktop::AccessibleClient> client) {
    current() = std::move(client);
}

platform::desktop::AxElement VTRAXUIElementWrapper::CreateApplication(pid_t pid) {
    return client().applicationElement(pid);
}

platform::desktop::AxError VTRAXUIElementWrapper::CopyAttributeValues(const AxElement& element,
                                                                      const std::string& attribute,
                                                                      size_t index, size_t maxValues,
                                                                      std::vector<AxElement>& values) {
    return client().copyAttributeValues(element, attribute, index, maxValues, values);
}

platform::desktop::AxError VTRAXUIElementWrapper::CopyAttributeValue(const AxElement& element,
                                                                     const std::string& attribute,
                                                                     AxValue& value) {
    return client().copyAttributeValue(element, attribute, value);
}

platform::desktop::AxError VTRAXUIElementWrapper::IsAttributeSettable(const AxElement& element,
                                                                      const std::string& attribute,
                                                                      bool& settable) {
    return client().isAttributeSettable(element, attribute, settable);
}

platform::desktop::AxError VTRAXUIElementWrapper::SetAttributeValue(const AxElement& element,
                                                                    const std::string& attribute,
                                                                    const AxValue& value) {
    return client().setAttributeValue(element, attribute, value);
}

platform::desktop::AxError VTRAXUIElementWrapper::PerformAction(const AxElement& element,
                                                                const std::string& action) {
    return client().performAction(element, action);
}

platform::desktop::AccessibleClient& VTRAXUIElementWrapper::client() {
    auto& instance = current();
    if (!instance) {
        const platform::desktop::AccessibilityBus bus(core::AppLog::sink());
        instance = std::make_shared<platform::desktop::AtspiClient>(bus.address(), core::AppLog::sink());
    }
    return *instance;
}

}  // namespace app::outlook
