// Test helper: a method call on the session bus answered while the default main context runs, so that an
// object of the calling process can answer it. Test code only; the thread that runs the context.
#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/MainContextWait.h"

namespace platform::tray::testing {

struct BusReply {
    GVariant* value = nullptr;  // owned; none on an error
    std::string error;          // the error's message; empty on success
};

// Calls method and waits for the answer; the parameters are consumed when floating.
inline BusReply callOnSessionBus(const std::string& name, const std::string& path, const char* interface,
                                 const char* method, GVariant* parameters) {
    // Shared with the callback, which may still come after a failed wait.
    struct Pending {
        bool done = false;
        BusReply reply;
    };
    auto pending = std::make_shared<Pending>();
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    g_dbus_connection_call(
        bus, name.c_str(), path.c_str(), interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<Pending>> waiting(static_cast<std::shared_ptr<Pending>*>(data));
            GError* error = nullptr;
            (*waiting)->reply.value =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (error != nullptr) {
                (*waiting)->reply.error = error->message;
                g_error_free(error);
            }
            (*waiting)->done = true;
        },
        std::make_unique<std::shared_ptr<Pending>>(pending).release());
    EXPECT_TRUE(qdtest::runMainContextUntil([&] { return pending->done; }));
    g_object_unref(bus);
    return pending->reply;
}

}  // namespace platform::tray::testing
