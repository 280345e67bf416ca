/*
 * Drives the service end to end through a real session bus. Each test registers a ScriptingService
 * on its own connection and calls it with the gdbus tool, addressed to that connection's unique
 * name. GdbusCall runs the tool on a worker thread while the test thread iterates the default main
 * context, which is where the registration delivers calls; without that iteration no call would
 * ever be served. The rig's fake host records which host actions ran, and its alert presenter lets
 * a test act while an alert is shown.
 */
#include "app/scripting/ScriptingService.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/core/AppLog.h"
#include "app/scripting/testing/ScriptingRig.h"

namespace app::scripting {
namespace {

using testing::ScriptingRig;

// One `gdbus call` to the test's own connection on a thread of its own, so that the test's thread can
// serve it from the main context. The caller's time-out only ends a hung test.
class GdbusCall {
public:
    GdbusCall(const std::string& destination, const std::string& method,
              const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> argv = {"gdbus", "call",   "--session", "--timeout",
                                         "120",   "--dest", destination};
        argv.insert(argv.end(), {"--object-path", ScriptingService::kObjectPath, "--method",
                                 std::string(ScriptingService::kInterface) + "." + method});
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // argv is captured by value, so the thread owns its strings and the pointers built from
        // them stay valid through the spawn.
        thread_ = std::thread([this, argv] {
            std::vector<char*> pointers;
            for (const std::string& argument : argv) {
                pointers.push_back(const_cast<char*>(argument.c_str()));
            }
            pointers.push_back(nullptr);
            char* out = nullptr;
            char* err = nullptr;
            int status = -1;
            GError* error = nullptr;
            if (g_spawn_sync(nullptr, pointers.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                             &err, &status, &error)) {
                output_ = out;
                errorOutput_ = err;
                // If gdbus exits nonzero, as it does on a bus error reply, succeeded_ stays false
                // and gdbus's stderr is kept in errorOutput_.
                succeeded_ = g_spawn_check_wait_status(status, nullptr);
            } else {
                errorOutput_ = error->message;
                g_clear_error(&error);
            }
            g_free(out);
            g_free(err);
            // This is set after the outputs are written, and the atomic store orders those writes
            // before finish reads them once it sees true.
            done_ = true;
            // Wakes the test thread if it is blocked in g_main_context_iteration with nothing
            // pending, so that it checks done_ again.
            g_main_context_wakeup(nullptr);
        });
    }
    ~GdbusCall() { finish(); }

    bool done() const { return done_; }
    // Serves the main context until the call has ended; the reply as gdbus prints it, without the line
    // feed, or "error: " and what gdbus said.
    std::string finish() {
        while (!done_) {
            g_main_context_iteration(nullptr, TRUE);
        }
        if (thread_.joinable()) {
            thread_.join();
        }
        if (!succeeded_) {
            return "error: " + errorOutput_;
        }
        // Drops trailing line feeds. For "('Hidden',)\n" the last other character is at index 10,
        // so 11 characters remain; an empty output gives npos + 1 = 0 and so an empty string.
        return output_.substr(0, output_.find_last_not_of('\n') + 1);
    }

private:
    std::atomic<bool> done_{false};
    bool succeeded_ = false;
    std::string output_;
    std::string errorOutput_;
    std::thread thread_;
};

class ScriptingServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sign-in view exists only when the loopback receiver could bind a port.
        ASSERT_NE(nullptr, rig_.signInView) << "no loopback port for the sign-in view";
        GError* error = nullptr;
        connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        ASSERT_NE(nullptr, connection_) << (error != nullptr ? error->message : "no session bus");
        // The unique name addresses this very connection, so gdbus reaches the object without any
        // well-known name.
        name_ = g_dbus_connection_get_unique_name(connection_);
        ASSERT_TRUE(service_.registerOn(connection_));
    }
    void TearDown() override {
        service_.unregister();
        g_clear_object(&connection_);
    }

    std::string call(const std::string& method, const std::vector<std::string>& arguments = {}) {
        return GdbusCall(name_, method, arguments).finish();
    }

    ScriptingRig rig_;
    // Declared after rig_, so it is built after the host it holds and destroyed before it.
    ScriptingService service_{rig_.host};
    GDBusConnection* connection_ = nullptr;
    std::string name_;
};

TEST_F(ScriptingServiceTest, AnswersEachCommandAsTheBusTypesIt) {
    rig_.signedInWidgets->title = "Add Meeting";
    const struct {
        const char* name;
        popover::PopoverView* shown;
        bool visible;
        const char* method;
        const char* reply;
    } cases[] = {
        {"closed: state", rig_.signedIn.get(), false, "GetPopoverState", "('Hidden',)"},
        {"closed: title", rig_.signedIn.get(), false, "GetCreateMeetingButtonText", "('Hidden',)"},
        {"closed: enabled", rig_.signedIn.get(), false, "IsCreateMeetingButtonEnabled", "(false,)"},
        {"start view: state", &rig_.startView, true, "GetPopoverState", "('SignedOut',)"},
        {"start view: title", &rig_.startView, true, "GetCreateMeetingButtonText", "('Hidden',)"},
        {"sign-in view: state", rig_.signInView.get(), true, "GetPopoverState", "('OAuth',)"},
        {"signed in: state", rig_.signedIn.get(), true, "GetPopoverState", "('SignedIn',)"},
        {"signed in: title", rig_.signedIn.get(), true, "GetCreateMeetingButtonText", "('Add Meeting',)"},
        {"signed in: enabled", rig_.signedIn.get(), true, "IsCreateMeetingButtonEnabled", "(true,)"},
        {"a view without a state", &rig_.host.standInStart, true, "GetPopoverState", "('',)"},
        {"sign-in click", &rig_.startView, true, "ClickSignInButton", "()"},
        {"preferences", nullptr, false, "OpenPreferences", "()"},
    };
    // Each case sets the current view and its visibility, then compares the reply text as gdbus
    // prints it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig_.show(c.shown, c.visible);
        EXPECT_EQ(c.reply, call(c.method));
    }
    // Only the visible start view reaches performSignInClick, and OpenPreferences runs whatever is
    // shown, so each host action is counted once.
    EXPECT_EQ(1, rig_.host.count("performSignInClick"));
    EXPECT_EQ(1, rig_.host.count("showPreferencesWindow"));
}

TEST_F(ScriptingServiceTest, RefusesInputAndUnknownMethodsWithoutRunningACommand) {
    rig_.show(&rig_.startView);
    core::AppLog::Capture log;
    // The methods declare only out-args, so any argument fails the bus's check and gdbus reports
    // InvalidArgs.
    EXPECT_NE(std::string::npos, call("ClickSignInButton", {"'now'"}).find("InvalidArgs"));
    EXPECT_NE(std::string::npos, call("GetPopoverState", {"true"}).find("InvalidArgs"));
    EXPECT_NE(std::string::npos, call("Quit").find("UnknownMethod"));
    EXPECT_EQ(0, rig_.host.count("performSignInClick"));
    // The commands log their prefix before acting, so its absence shows that no command ran.
    EXPECT_FALSE(log.contains("AppleScript:"));
}

TEST_F(ScriptingServiceTest, ClickThatShowsAnAlertIsAnsweredOnceItIsDismissedWhileOtherCallsAreServed) {
    // An event three hours in the past makes the create click show the past-event alert.
    rig_.outlook->events = {ScriptingRig::eventAt(-3)};
    rig_.show(rig_.signedIn.get());
    GdbusCall* click = nullptr;
    bool clickDoneWhileShown = true;
    std::string stateWhileShown;
    // The alert's own loop serves the main context as a modal dialog's does; the test dismisses it once
    // a state query was answered from inside it.
    rig_.alerts.whileShown = [&] {
        // Checked before and after the nested call, because the click's reply must still be
        // pending both times.
        clickDoneWhileShown = click->done();
        stateWhileShown = call("GetPopoverState");
        clickDoneWhileShown = clickDoneWhileShown || click->done();
    };

    GdbusCall clickCall(name_, "ClickCreateMeetingButton");
    click = &clickCall;
    // finish serves the click. Its command shows the alert, whose whileShown hook serves the
    // nested call before the click returns.
    EXPECT_EQ("()", clickCall.finish());

    ASSERT_EQ(1u, rig_.alerts.alerts.size());
    EXPECT_EQ(signedin::VTRSignedInViewController::kPastEventTitle, rig_.alerts.alerts[0].title);
    EXPECT_FALSE(clickDoneWhileShown);
    EXPECT_EQ("('SignedIn',)", stateWhileShown);
}

TEST_F(ScriptingServiceTest, ServesNothingOnceGoneAndRefusesASecondObjectAtItsPathOrNoBus) {
    ScriptingService second(rig_.host);
    core::AppLog::Capture log;
    // The path is still held by service_, so the bus refuses and the error is logged.
    EXPECT_FALSE(second.registerOn(connection_));
    EXPECT_TRUE(log.contains("Scripting: cannot serve /com/harlow/PalvoScheduler/Scripting"));
    EXPECT_FALSE(second.registerOn(nullptr));
    EXPECT_TRUE(log.contains("Scripting: cannot serve /com/harlow/PalvoScheduler/Scripting: no session bus"));

    service_.unregister();
    // With the object gone, the bus answers the call with an error.
    EXPECT_NE(std::string::npos, call("GetPopoverState").find("error: "));
    // The path is free again.
    EXPECT_TRUE(second.registerOn(connection_));
    EXPECT_EQ("('Hidden',)", call("GetPopoverState"));
}

}  // namespace
}  // namespace app::scripting
