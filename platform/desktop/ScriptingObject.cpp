/*
 * Implements typed property reads and method calls on one object of another application's
 * session-bus interface, each a synchronous round trip. text, integer, flag and objectPath go
 * through property, which calls Get on kProperties by way of send and checks the kind of the value
 * it gets back. call and callForObjects go straight to send on the object's own interface. send
 * takes over the parameters, takes a connection from sharedSession, and turns the remote error
 * named in Target into "no value" and any other failure into "no answer". hasOwner asks the bus
 * daemon directly over the same shared connection.
 */
#include "platform/desktop/ScriptingObject.h"

#include <gio/gio.h>

#include <mutex>

#include "platform/desktop/BusConnection.h"

namespace platform::desktop {

namespace {

// The process's one session connection for scripting; remade after its bus closed it. A new reference
// each call, so a call in flight keeps its connection.
BusConnectionPtr sharedSession(const logline::LogLine& log) {
    // The mutex makes the check, the drop and the remake of the one cached connection a single
    // step across threads.
    static std::mutex mutex;
    static GDBusConnection* shared = nullptr;  // lives for the process once made
    const std::lock_guard<std::mutex> lock(mutex);
    // A connection its bus has closed can carry no more calls, so its cached reference is dropped
    // and the next step opens a fresh one.
    if (shared != nullptr && g_dbus_connection_is_closed(shared)) {
        g_object_unref(shared);
        shared = nullptr;
    }
    if (shared == nullptr) {
        // The static takes over the one process-wide reference; when connectBus fails, shared
        // stays null and the next call tries again.
        shared = connectBus("", log).release();
    }
    // Null when no connection could be made, which every caller tests before use.
    return BusConnectionPtr(shared != nullptr ? G_DBUS_CONNECTION(g_object_ref(shared)) : nullptr);
}

}  // namespace

ScriptingObject::ScriptingObject(Target target, std::string path, std::string interface)
    : target_(std::move(target)), path_(std::move(path)), interface_(std::move(interface)) {}

bool ScriptingObject::hasOwner(const std::string& busName, const logline::LogLine& log) {
    const BusConnectionPtr bus = sharedSession(log);
    if (!bus) {
        return false;
    }
    // The bus daemon answers at once; a second means it hangs.
    constexpr gint kBusTimeoutMilliseconds = 1000;
    // The error argument is null, so a time-out or error reply only leaves reply null, owned stays
    // FALSE, and a failed query reads as not owned.
    const GVariantPtr reply(g_dbus_connection_call_sync(bus.get(), kBusDaemon, kBusDaemonPath, kBusDaemon,
                                                        "NameHasOwner", g_variant_new("(s)", busName.c_str()),
                                                        G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
                                                        kBusTimeoutMilliseconds, nullptr, nullptr));
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply.get(), "(b)", &owned);
    }
    return owned != FALSE;
}

ScriptAnswer<std::string> ScriptingObject::text(const std::string& name) const {
    const ScriptAnswer<GVariantPtr> answer = property(name, "s");
    if (!answer.hasValue()) {
        return answer.withoutValue<std::string>();
    }
    // property has already checked that the value is of type "s", so the string is read without
    // another check.
    return ScriptAnswer<std::string>::value(g_variant_get_string(answer->get(), nullptr));
}

ScriptAnswer<int64_t> ScriptingObject::integer(const std::string& name) const {
    const ScriptAnswer<GVariantPtr> answer = property(name, "x");
    if (!answer.hasValue()) {
        return answer.withoutValue<int64_t>();
    }
    return ScriptAnswer<int64_t>::value(g_variant_get_int64(answer->get()));
}

ScriptAnswer<bool> ScriptingObject::flag(const std::string& name) const {
    const ScriptAnswer<GVariantPtr> answer = property(name, "b");
    if (!answer.hasValue()) {
        return answer.withoutValue<bool>();
    }
    return ScriptAnswer<bool>::value(g_variant_get_boolean(answer->get()) != FALSE);
}

ScriptAnswer<std::string> ScriptingObject::objectPath(const std::string& name) const {
    const ScriptAnswer<GVariantPtr> answer = property(name, "o");
    if (!answer.hasValue()) {
        return answer.withoutValue<std::string>();
    }
    const std::string path = g_variant_get_string(answer->get(), nullptr);
    // Example: a property holding "/" answers noValue, while one holding "/a/b" answers that path.
    return path == kNoObjectPath ? ScriptAnswer<std::string>::noValue()
                                 : ScriptAnswer<std::string>::value(path);
}

ScriptAnswer<GVariantPtr> ScriptingObject::call(const std::string& method, GVariant* parameters,
                                                const char* replyType) const {
    return send(interface_.c_str(), method, parameters, replyType);
}

ScriptAnswer<std::vector<std::string>> ScriptingObject::callForObjects(const std::string& method,
                                                                       GVariant* parameters) const {
    // The bus call enforces the reply type "(ao)", so the g_variant_get below with the same format
    // always matches.
    const ScriptAnswer<GVariantPtr> answer = call(method, parameters, "(ao)");
    if (!answer.hasValue()) {
        return answer.withoutValue<std::vector<std::string>>();
    }
    std::vector<std::string> paths;
    GVariantIter* items = nullptr;
    // The "(ao)" format hands out a new iterator, which must be freed; "&o" borrows each path from
    // the reply held in answer, so each one is turned into a std::string before the loop moves on.
    g_variant_get(answer->get(), "(ao)", &items);
    const gchar* item = nullptr;
    while (g_variant_iter_next(items, "&o", &item)) {
        paths.emplace_back(item);
    }
    g_variant_iter_free(items);
    return ScriptAnswer<std::vector<std::string>>::value(std::move(paths));
}

ScriptAnswer<GVariantPtr> ScriptingObject::property(const std::string& name, const char* type) const {
    // The Properties Get call takes (interface, name) and answers a tuple holding one variant;
    // send sinks the floating tuple built here.
    const ScriptAnswer<GVariantPtr> answer =
        send(kProperties, "Get", g_variant_new("(ss)", interface_.c_str(), name.c_str()), "(v)");
    if (!answer.hasValue()) {
        return answer.withoutValue<GVariantPtr>();
    }
    // Unwraps twice: child 0 of the (v) tuple is the variant box, and g_variant_get_variant gives
    // what it holds. Example: integer on a property holding a string logs "is s, not x" and
    // answers noAnswer.
    GVariantPtr value(g_variant_get_child_value(answer->get(), 0));
    GVariantPtr inner(g_variant_get_variant(value.get()));
    if (!g_variant_is_of_type(inner.get(), G_VARIANT_TYPE(type))) {
        if (target_.log) {
            target_.log("Scripting property " + name + " of " + path_ + " is " +
                        g_variant_get_type_string(inner.get()) + ", not " + type);
        }
        return ScriptAnswer<GVariantPtr>::noAnswer();
    }
    return ScriptAnswer<GVariantPtr>::value(std::move(inner));
}

ScriptAnswer<GVariantPtr> ScriptingObject::send(const char* interface, const std::string& method,
                                                GVariant* parameters, const char* replyType) const {
    // Sinks a floating tuple, or adds a reference to a non-floating one, so that owned releases it
    // on every return, the no-bus one included.
    const GVariantPtr owned(parameters != nullptr ? g_variant_ref_sink(parameters) : nullptr);
    const BusConnectionPtr bus = sharedSession(target_.log);
    if (!bus) {
        return ScriptAnswer<GVariantPtr>::noAnswer();
    }
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), target_.busName.c_str(), path_.c_str(), interface, method.c_str(), owned.get(),
        replyType != nullptr ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE,
        static_cast<gint>(target_.timeout.count()), nullptr, &error);
    if (reply != nullptr) {
        return ScriptAnswer<GVariantPtr>::value(GVariantPtr(reply));
    }
    // On failure error is set; its remote D-Bus error name, when there is one, is compared with
    // noValueError, so a property missing on the object reads as no value with no log line.
    gchar* remote = g_dbus_error_get_remote_error(error);
    const bool noValue = remote != nullptr && target_.noValueError == remote;
    if (!noValue && target_.log) {
        target_.log("Scripting call " + method + " on " + path_ + " failed: " + error->message);
    }
    g_free(remote);
    g_error_free(error);
    return noValue ? ScriptAnswer<GVariantPtr>::noValue() : ScriptAnswer<GVariantPtr>::noAnswer();
}

}  // namespace platform::desktop
