/*
 * Passes each accessibility call unchanged to a single AccessibleClient, which is kept in a
 * function-local state and reached only through client(). setClient puts a client in place.
 * Otherwise client() builds an AtspiClient on the address AccessibilityBus reports, logging to the
 * application's sink. It builds again whenever there is no client or the current one was built
 * with an empty address. The state has no locking.
 */
#include "app/outlook/VTRAXUIElementWrapper.h"

#include <utility>

#include "app/core/AppLog.h"
#include "platform/desktop/AccessibilityBus.h"
#include "platform/desktop/AtspiClient.h"

namespace app::outlook {

namespace {

// The client calls go to; used on the main thread only.
struct ClientState {
    std::shared_ptr<platform::desktop::AccessibleClient> client;  // installed or made; null until either
    bool madeWithoutBus = false;  // made while no accessibility bus could be found
};

// Built on first use and kept until the process ends; each wrapper method reaches the client
// through it.
ClientState& state() {
    static ClientState instance;
    return instance;
}

}  // namespace

// Replacing the whole state clears madeWithoutBus, so an installed client is kept for every later
// call. A null client leaves the state empty, and the next call builds a client of its own.
void VTRAXUIElementWrapper::setClient(std::shared_ptr<platform::desktop::AccessibleClient> client) {
    state() = ClientState{std::move(client), false};
}

platform::desktop::AxElement VTRAXUIElementWrapper::CreateApplication(pid_t pid) {
    // This and each method below adds nothing to the call: arguments, output parameters and the
    // AxError come straight from the client.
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
    ClientState& current = state();
    // Without a bus every call fails; the next one looks again, as the bus may have started since.
    if (!current.client || current.madeWithoutBus) {
        // The bus is looked up again on each rebuild, so a bus that starts between two calls is
        // picked up by the second.
        const platform::desktop::AccessibilityBus bus(core::AppLog::sink());
        const std::string address = bus.address();
        current.client = std::make_shared<platform::desktop::AtspiClient>(address, core::AppLog::sink());
        // An empty address marks this client for replacement at the next call. A non-empty one
        // keeps it until setClient.
        current.madeWithoutBus = address.empty();
    }
    // The reference is to the client held now; a later setClient or rebuild may release it.
    return *current.client;
}

}  // namespace app::outlook
