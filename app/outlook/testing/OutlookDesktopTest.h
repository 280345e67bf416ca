// A fixture for the desktop tests of the Outlook automation: a desktop session (openbox and the stand-in
// Outlook) on the test's own display and session bus, the desktop's AT-SPI client installed for the
// element wrapper, and the stand-in's control interface. Test code only; the main thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/outlook/VTRAXUIElement.h"
#include "app/outlook/VTRAXUIElementWrapper.h"
#include "app/user/VTRDateFormatter.h"
#include "platform/desktop/AccessibilityBus.h"
#include "platform/desktop/AtspiClient.h"
#include "platform/desktop/testing/StandInControl.h"
#include "tests/support/DesktopSession.h"

namespace app::outlook::testing {

class OutlookDesktopTest : public ::testing::Test {
protected:
    // The layout the tests open editors in, and its window's identifier.
    static constexpr int kLayout = 2;
    static constexpr char kEditorWindowId[] = "_NS:199";
    static constexpr char kBodyId[] = "Body";
    // The stand-in's default account, the organiser of the events the tests add.
    static constexpr char kOrganizer[] = "organizer@palvo.example";
    // The client's time-out per call: on a loaded machine the toolkit may take longer than the
    // application's second to build its accessible objects, and a time-out would quieten it for the rest
    // of a test. The hung-peer test keeps the application's own.
    static constexpr std::chrono::milliseconds kCallTimeout{15000};

    void SetUp() override {
        ASSERT_TRUE(desktop.start(standInArguments)) << desktop.diagnostics();
        const platform::desktop::AccessibilityBus bus(nullptr);
        client = std::make_shared<platform::desktop::AtspiClient>(
            bus.address(), nullptr, &platform::clock::uptimeMicroseconds, kCallTimeout);
        VTRAXUIElementWrapper::setClient(client);
        control = std::make_unique<platform::desktop::testing::StandInControl>(desktop.standInBusName());
    }
    void TearDown() override { VTRAXUIElementWrapper::setClient(nullptr); }

    // A date as the stand-in's event fields take it: milliseconds since the epoch.
    static int64_t millisecondsOf(user::Date date) { return date.time_since_epoch().count(); }

    // The stand-in's application element.
    VTRAXUIElementPtr outlook() { return VTRAXUIElement::initWithProcessId(desktop.standInPid()); }

    // The first element below element, depth first, that carries the identifier; null when none.
    static VTRAXUIElementPtr find(const VTRAXUIElementPtr& element, const std::string& identifier) {
        const auto& id = element->identifier();
        if (id && *id == VTRAXUIElement::AxValue(identifier)) {
            return element;
        }
        const auto& childs = element->childs();
        if (childs) {
            for (const VTRAXUIElementPtr& child : *childs) {
                if (VTRAXUIElementPtr found = find(child, identifier)) {
                    return found;
                }
            }
        }
        return nullptr;
    }

    // The stand-in's element with the identifier, once it is shown: a window is listed from when the
    // window manager has mapped it. Null when it does not come.
    VTRAXUIElementPtr shown(const std::string& identifier) {
        VTRAXUIElementPtr found;
        eventually([&] { return (found = find(outlook(), identifier)) != nullptr; });
        return found;
    }

    // Asks again, every 20 ms for at most 30 s (a bound for a machine busy with parallel tests), until
    // condition holds: for what the window manager and the toolkit do on their own time after an answer.
    // True when it held.
    static bool eventually(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // The stand-in's options (such as "--load-delay", "1500"); a fixture sets them before SetUp.
    std::vector<std::string> standInArguments;
    qdtest::DesktopSession desktop{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::shared_ptr<platform::desktop::AtspiClient> client;
    std::unique_ptr<platform::desktop::testing::StandInControl> control;
};

}  // namespace app::outlook::testing
