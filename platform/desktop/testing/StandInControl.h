// The control interface of the stand-in Outlook (peers/outlook-standin/control.py) for the desktop
// tests: one instance, by its unique name on the session bus. Each call waits at most 10 s and fails the
// test when it goes wrong. Test code only; one thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/desktop/BusConnection.h"
#include "platform/desktop/GVariantPtr.h"

namespace platform::desktop::testing {

class StandInControl {
public:
    static constexpr char kPath[] = "/com/microsoft/Outlook/StandIn";
    static constexpr char kInterface[] = "com.microsoft.Outlook.StandIn";
    // Bounds a hung stand-in only; a machine busy with parallel tests answers slowly.
    static constexpr int kTimeoutMilliseconds = 60000;

    explicit StandInControl(std::string busName) : _name(std::move(busName)), _bus(connectBus("", nullptr)) {}

    // A value of an editor's or an event's field: a text, a whole number (an editor's dates in epoch
    // seconds and all-day state, an event's times in milliseconds and master), a number or a flag.
    using Field = std::variant<std::string, int64_t, double, bool>;
    // An editor's fields by the stand-in's keys: "subject", "location", "start", "end", "all_day",
    // "recurrence", "edit_series", "body", "body_form", "alternates", "load_delay_ms".
    using Fields = std::map<std::string, Field>;

    // Opens an editor of the layout with the fields, waits until they are in unless waitLoaded is false,
    // and answers its number; 0 when that fails.
    unsigned openEditor(int layout, const Fields& fields, bool waitLoaded = true) {
        GVariantBuilder builder;
        fill(builder, fields);
        const GVariantPtr reply = call("OpenEditor", g_variant_new("(ia{sv})", layout, &builder), "(u)");
        guint32 editor = 0;
        if (reply) {
            g_variant_get(reply.get(), "(u)", &editor);
            if (waitLoaded) {
                call("WaitLoaded", g_variant_new("(u)", editor), nullptr);
            }
        }
        return editor;
    }
    // The same with a text body and the subject.
    unsigned openEditor(int layout, const std::string& body, const std::string& subject = "Review") {
        return openEditor(layout,
                          Fields{{"subject", subject}, {"body", body}, {"body_form", std::string("body")}});
    }
    // Brings a delayed editor's fields in now.
    void finishLoading(unsigned editor) { call("FinishLoading", g_variant_new("(u)", editor), nullptr); }
    // Raises the window (0 the main window) and waits until it has the focus.
    void presentWindow(unsigned editor) { call("PresentWindow", g_variant_new("(u)", editor), nullptr); }
    // Puts the window (0 the main window) at x, y on the screen and waits until it is there.
    void moveWindow(unsigned editor, int x, int y) {
        call("MoveWindow", g_variant_new("(uii)", editor, x, y), nullptr);
    }
    // Minimises the window (0 the main window) and waits until the window manager has; presentWindow
    // brings it back.
    void minimizeWindow(unsigned editor) { call("MinimizeWindow", g_variant_new("(u)", editor), nullptr); }
    // The X window of the window (0 the main window); 0 when that fails.
    unsigned long windowId(unsigned editor) {
        const GVariantPtr reply = call("WindowId", g_variant_new("(u)", editor), "(t)");
        guint64 id = 0;
        if (reply) {
            g_variant_get(reply.get(), "(t)", &id);
        }
        return static_cast<unsigned long>(id);
    }
    // Shows a popup of the window's title (0 the main window) where its frame is, which the window manager
    // does not manage, and waits until it is mapped; it closes with the window.
    void showLookalike(unsigned editor) { call("ShowLookalike", g_variant_new("(u)", editor), nullptr); }
    // Names the window's accessible (0 the main window) otherwise than its title.
    void setAccessibleName(unsigned editor, const std::string& name) {
        call("SetAccessibleName", g_variant_new("(us)", editor, name.c_str()), nullptr);
    }
    void closeEditor(unsigned editor) { call("CloseEditor", g_variant_new("(u)", editor), nullptr); }
    // The numbers of the open editors, those Outlook opened of itself among them.
    std::vector<unsigned> editors() {
        std::vector<unsigned> out;
        const GVariantPtr reply = call("ListEditors", nullptr, "(a(uib))");
        if (!reply) {
            return out;
        }
        GVariantIter* items = nullptr;
        g_variant_get(reply.get(), "(a(uib))", &items);
        guint32 editor = 0;
        while (g_variant_iter_next(items, "(uib)", &editor, nullptr, nullptr)) {
            out.push_back(editor);
        }
        g_variant_iter_free(items);
        return out;
    }
    std::string body(unsigned editor) { return text(call("GetBody", g_variant_new("(u)", editor), "(s)")); }
    void setBody(unsigned editor, const std::string& text) {
        call("SetBody", g_variant_new("(us)", editor, text.c_str()), nullptr);
    }
    std::pair<int, int> selection(unsigned editor) {
        const GVariantPtr reply = call("GetSelection", g_variant_new("(u)", editor), "(ii)");
        gint32 start = -1;
        gint32 end = -1;
        if (reply) {
            g_variant_get(reply.get(), "(ii)", &start, &end);
        }
        return {start, end};
    }
    void setSelection(unsigned editor, int start, int end) {
        call("SetSelection", g_variant_new("(uii)", editor, start, end), nullptr);
    }
    // The body's text once count pastes have ended in the editor.
    std::string waitForPastes(unsigned editor, unsigned count) {
        return text(call("WaitForPastes", g_variant_new("(uu)", editor, count), "(s)"));
    }
    // The key log once it holds at least count entries.
    std::vector<std::string> keyLog(unsigned count) {
        return texts(call("KeyLog", g_variant_new("(u)", count), "(as)"));
    }
    void clearKeyLog() { call("ClearKeyLog", nullptr, nullptr); }
    std::vector<std::string> clipboardTargets() { return texts(call("ClipboardTargets", nullptr, "(as)")); }

    // The calendar that the scripting interface serves. An event's fields, by the stand-in's keys:
    // "subject", "content", "organizer" (texts), "start", "end", "modified" (milliseconds since the epoch),
    // "master" (the Id of the series' event), "all_day", "recurring", "occurrence" (flags). Adds an event,
    // modified now unless "modified" is given, and answers its Id; 0 when that fails.
    int64_t addEvent(const Fields& fields) {
        GVariantBuilder builder;
        fill(builder, fields);
        return integer(call("AddEvent", g_variant_new("(a{sv})", &builder), "(x)"));
    }
    // Sets the fields and takes away those named in removed.
    void changeEvent(int64_t event, const Fields& fields, const std::vector<std::string>& removed = {}) {
        GVariantBuilder builder;
        fill(builder, fields);
        GVariantBuilder names;
        g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
        for (const std::string& name : removed) {
            g_variant_builder_add(&names, "s", name.c_str());
        }
        call("ChangeEvent", g_variant_new("(xa{sv}as)", static_cast<gint64>(event), &builder, &names),
             nullptr);
    }
    void removeEvent(int64_t event) {
        call("RemoveEvent", g_variant_new("(x)", static_cast<gint64>(event)), nullptr);
    }
    // Saves the editor into the calendar, as Command-S does, and answers the event's Id.
    int64_t saveEditor(unsigned editor) {
        return integer(call("SaveEditor", g_variant_new("(u)", editor), "(x)"));
    }
    // Holds every scripting answer until released; this interface keeps answering.
    void holdAnswers(bool held) { call("HoldAnswers", g_variant_new("(b)", held), nullptr); }
    // Ends the stand-in once count more scripting answers have been given.
    void exitAfterAnswers(unsigned count) { call("ExitAfterAnswers", g_variant_new("(u)", count), nullptr); }
    // Answers Activate without bringing a window forward.
    void ignoreActivate(bool ignored) { call("IgnoreActivate", g_variant_new("(b)", ignored), nullptr); }

private:
    static void fill(GVariantBuilder& builder, const Fields& fields) {
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
        for (const auto& [key, value] : fields) {
            g_variant_builder_add(&builder, "{sv}", key.c_str(), variantOf(value));
        }
    }
    static GVariant* variantOf(const Field& value) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            return g_variant_new_string(text->c_str());
        }
        if (const auto* whole = std::get_if<int64_t>(&value)) {
            return g_variant_new_int64(*whole);
        }
        if (const auto* number = std::get_if<double>(&value)) {
            return g_variant_new_double(*number);
        }
        return g_variant_new_boolean(std::get<bool>(value));
    }
    GVariantPtr call(const char* method, GVariant* parameters, const char* replyType) {
        GVariantPtr owned(parameters != nullptr ? g_variant_ref_sink(parameters) : nullptr);
        if (!_bus) {
            ADD_FAILURE() << "no session bus";
            return nullptr;
        }
        GError* error = nullptr;
        GVariant* reply =
            g_dbus_connection_call_sync(_bus.get(), _name.c_str(), kPath, kInterface, method, owned.get(),
                                        replyType != nullptr ? G_VARIANT_TYPE(replyType) : nullptr,
                                        G_DBUS_CALL_FLAGS_NONE, kTimeoutMilliseconds, nullptr, &error);
        if (reply == nullptr) {
            ADD_FAILURE() << method << ": " << error->message;
            g_error_free(error);
        }
        return GVariantPtr(reply);
    }
    static std::string text(const GVariantPtr& reply) {
        const gchar* value = "";
        if (reply) {
            g_variant_get(reply.get(), "(&s)", &value);
        }
        return value;
    }
    static int64_t integer(const GVariantPtr& reply) {
        gint64 value = 0;
        if (reply) {
            g_variant_get(reply.get(), "(x)", &value);
        }
        return value;
    }
    static std::vector<std::string> texts(const GVariantPtr& reply) {
        std::vector<std::string> out;
        if (!reply) {
            return out;
        }
        GVariantIter* items = nullptr;
        g_variant_get(reply.get(), "(as)", &items);
        const gchar* item = nullptr;
        while (g_variant_iter_next(items, "&s", &item)) {
            out.emplace_back(item);
        }
        g_variant_iter_free(items);
        return out;
    }

    std::string _name;      // the stand-in's unique bus name
    BusConnectionPtr _bus;  // the session bus; null when none
};

}  // namespace platform::desktop::testing
