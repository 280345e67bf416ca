/*
 * Serves a fixed, flat menu over D-Bus as a com.canonical.dbusmenu object: the root, id 0, holds
 * one child per entry, and entry i of the list has id i + 1. exportOn registers the object with a
 * static vtable whose method handler dispatches by name to the answer methods; each unpacks its
 * GVariant arguments, checks ids with known and replies through the invocation. A click runs the
 * entry's activate function only after the reply is queued. The destructor withdraws the object,
 * then drops the connection reference taken at construction.
 */
#include "platform/tray/NotifierMenu.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform::tray {

namespace {

// The bus checks every call against it: a method or argument the protocol does not have is refused
// before it reaches the menu.
constexpr char kMenuIntrospection[] =
    "<node>"
    "  <interface name='com.canonical.dbusmenu'>"
    "    <property name='Version' type='u' access='read'/>"
    "    <property name='TextDirection' type='s' access='read'/>"
    "    <property name='Status' type='s' access='read'/>"
    "    <property name='IconThemePath' type='as' access='read'/>"
    "    <method name='GetLayout'>"
    "      <arg type='i' direction='in'/><arg type='i' direction='in'/><arg type='as' direction='in'/>"
    "      <arg type='u' direction='out'/><arg type='(ia{sv}av)' direction='out'/>"
    "    </method>"
    "    <method name='GetGroupProperties'>"
    "      <arg type='ai' direction='in'/><arg type='as' direction='in'/>"
    "      <arg type='a(ia{sv})' direction='out'/>"
    "    </method>"
    "    <method name='GetProperty'>"
    "      <arg type='i' direction='in'/><arg type='s' direction='in'/><arg type='v' direction='out'/>"
    "    </method>"
    "    <method name='Event'>"
    "      <arg type='i' direction='in'/><arg type='s' direction='in'/><arg type='v' direction='in'/>"
    "      <arg type='u' direction='in'/>"
    "    </method>"
    "    <method name='EventGroup'>"
    "      <arg type='a(isvu)' direction='in'/><arg type='ai' direction='out'/>"
    "    </method>"
    "    <method name='AboutToShow'>"
    "      <arg type='i' direction='in'/><arg type='b' direction='out'/>"
    "    </method>"
    "    <method name='AboutToShowGroup'>"
    "      <arg type='ai' direction='in'/><arg type='ai' direction='out'/><arg type='ai' direction='out'/>"
    "    </method>"
    "    <signal name='ItemsPropertiesUpdated'><arg type='a(ia{sv})'/><arg type='a(ias)'/></signal>"
    "    <signal name='LayoutUpdated'><arg type='u'/><arg type='i'/></signal>"
    "    <signal name='ItemActivationRequested'><arg type='i'/><arg type='u'/></signal>"
    "  </interface>"
    "</node>";
// The protocol's version this menu speaks.
constexpr guint32 kMenuVersion = 3;
// The layout never changes, so it keeps its first revision.
constexpr guint32 kLayoutRevision = 1;
// Id of the menu's root; entries follow at 1 to entries_.size(), and id reads entries_[id - 1].
constexpr gint32 kRootId = 0;

// The description holds a single interface, so interfaces[0] is the one every menu registers.
GDBusInterfaceInfo* menuInterfaceInfo() {
    // Parsed once, kept for the process: the same description serves every menu.
    static GDBusNodeInfo* const node = g_dbus_node_info_new_for_xml(kMenuIntrospection, nullptr);
    return node->interfaces[0];
}

// The '&s' format borrows each text from strings, so it is copied into the vector before the
// caller releases strings.
std::vector<std::string> textsOf(GVariant* strings) {
    std::vector<std::string> texts;
    GVariantIter iter;
    g_variant_iter_init(&iter, strings);
    for (const gchar* text = nullptr; g_variant_iter_next(&iter, "&s", &text);) {
        texts.emplace_back(text);
    }
    return texts;
}

// Collects the entries of an 'ai' value in order, duplicates kept; an empty array gives an empty
// vector.
std::vector<gint32> idsOf(GVariant* ids) {
    std::vector<gint32> all;
    GVariantIter iter;
    g_variant_iter_init(&iter, ids);
    for (gint32 id = 0; g_variant_iter_next(&iter, "i", &id);) {
        all.push_back(id);
    }
    return all;
}

// A label as the protocol reads it, where an underscore marks the access key: a plain one is doubled.
std::string labelText(const std::string& label) {
    // Example: 'Save_As' becomes 'Save__As', which the protocol reads as a literal underscore
    // rather than an access key.
    std::string text;
    for (const char c : label) {
        text += c;
        if (c == '_') {
            text += '_';
        }
    }
    return text;
}

// Replies with an invalid-arguments error naming the id; callers return right after, as an
// invocation takes one reply.
void refuseUnknown(GDBusMethodInvocation* invocation, gint32 id) {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                          "No menu entry with id %d", id);
}

}  // namespace

// On failure the menu built here is destroyed as the unique_ptr leaves scope; the failed call has
// left registration_ at 0, so its destructor skips the unregister.
std::unique_ptr<NotifierMenu> NotifierMenu::exportOn(GDBusConnection* bus, const std::string& path,
                                                     std::vector<StatusMenuEntry> entries,
                                                     std::string& failure) {
    std::unique_ptr<NotifierMenu> menu(new NotifierMenu(bus, std::move(entries)));
    GError* error = nullptr;
    // The menu's address is the user data of every call, with no destroy notify: the destructor's
    // unregister has to come before the object is freed.
    menu->registration_ = g_dbus_connection_register_object(bus, path.c_str(), menuInterfaceInfo(), &vtable(),
                                                            menu.get(), nullptr, &error);
    if (menu->registration_ == 0) {
        failure = "cannot export the menu at " + path + ": " + (error != nullptr ? error->message : "(null)");
        g_clear_error(&error);
        return nullptr;
    }
    return menu;
}

NotifierMenu::NotifierMenu(GDBusConnection* bus, std::vector<StatusMenuEntry> entries)
    : bus_(static_cast<GDBusConnection*>(g_object_ref(bus))), entries_(std::move(entries)) {}

NotifierMenu::~NotifierMenu() {
    // Unregistered while bus_ still holds the connection, which the unregister call needs; the
    // reference is dropped only after.
    if (registration_ != 0) {
        g_dbus_connection_unregister_object(bus_, registration_);
    }
    g_object_unref(bus_);
}

const GDBusInterfaceVTable& NotifierMenu::vtable() {
    // Static, so the table outlives every registration that points at it; set_property is null
    // since all four properties are read-only.
    static const GDBusInterfaceVTable table = {&onMethodCall, &onGetProperty, nullptr, {}};
    return table;
}

void NotifierMenu::onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                                gpointer self) {
    const NotifierMenu& menu = *static_cast<const NotifierMenu*>(self);
    if (std::strcmp(method, "GetLayout") == 0) {
        menu.answerGetLayout(parameters, invocation);
    } else if (std::strcmp(method, "GetGroupProperties") == 0) {
        menu.answerGetGroupProperties(parameters, invocation);
    } else if (std::strcmp(method, "GetProperty") == 0) {
        menu.answerGetProperty(parameters, invocation);
    } else if (std::strcmp(method, "Event") == 0) {
        menu.answerEvent(parameters, invocation);
    } else if (std::strcmp(method, "EventGroup") == 0) {
        menu.answerEventGroup(parameters, invocation);
    } else if (std::strcmp(method, "AboutToShow") == 0) {
        menu.answerAboutToShow(parameters, invocation);
    } else {
        // Only the seven declared methods can arrive, so the one left after six names is
        // AboutToShowGroup.
        menu.answerAboutToShowGroup(parameters, invocation);
    }
}

GVariant* NotifierMenu::onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                      const gchar* property, GError**, gpointer) {
    if (std::strcmp(property, "Version") == 0) {
        return g_variant_new_uint32(kMenuVersion);
    }
    if (std::strcmp(property, "TextDirection") == 0) {
        return g_variant_new_string("ltr");
    }
    if (std::strcmp(property, "Status") == 0) {
        return g_variant_new_string("normal");
    }
    // IconThemePath: the entries have no icons.
    return g_variant_new_strv(nullptr, 0);
}

bool NotifierMenu::known(gint32 id) const {
    // Example: with three entries, ids 0 to 3 are known and 4 or -1 are not; the lower bound is
    // checked first, so the cast to size_t never sees a negative id.
    return id >= kRootId && static_cast<size_t>(id) <= entries_.size();
}

GVariant* NotifierMenu::properties(gint32 id, const std::vector<std::string>& names) const {
    // An empty names list asks for every property; otherwise only listed names present on this
    // node are added, and unknown names add nothing.
    const auto wanted = [&](const char* name) {
        return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
    };
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    if (id == kRootId) {
        if (wanted("children-display")) {
            g_variant_builder_add(&builder, "{sv}", "children-display", g_variant_new_string("submenu"));
        }
    } else {
        if (wanted("label")) {
            // id is at least 1 here and callers pass only known ids, so id - 1 indexes entries_.
            g_variant_builder_add(&builder, "{sv}", "label",
                                  g_variant_new_string(labelText(entries_[id - 1].label).c_str()));
        }
        if (wanted("enabled")) {
            g_variant_builder_add(&builder, "{sv}", "enabled", g_variant_new_boolean(TRUE));
        }
        if (wanted("visible")) {
            g_variant_builder_add(&builder, "{sv}", "visible", g_variant_new_boolean(TRUE));
        }
    }
    return g_variant_builder_end(&builder);
}

GVariant* NotifierMenu::layout(gint32 id, gint32 depth, const std::vector<std::string>& names) const {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    // Only the root has children, and only when depth allows one more level: depth 0 gives the
    // node alone, while -1 or any positive depth lists every entry. A non-root parent always comes
    // back childless.
    if (id == kRootId && depth != 0) {
        for (gint32 child = 1; known(child); ++child) {
            g_variant_builder_add(&children, "v", layout(child, depth - 1, names));
        }
    }
    // The '@' takes the floating dictionary from properties, and passing &children ends that
    // builder into the 'av' array.
    return g_variant_new("(i@a{sv}av)", id, properties(id, names), &children);
}

void NotifierMenu::answerGetLayout(GVariant* parameters, GDBusMethodInvocation* invocation) const {
    gint32 parent = 0;
    gint32 depth = 0;
    GVariant* names = nullptr;
    // names is a new reference from '@as'; it is released right after copying, before the parent
    // check can return.
    g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
    const std::vector<std::string> wanted = textsOf(names);
    g_variant_unref(names);
    if (!known(parent)) {
        refuseUnknown(invocation, parent);
        return;
    }
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u@(ia{sv}av))", kLayoutRevision, layout(parent, depth, wanted)));
}

void NotifierMenu::answerGetGroupProperties(GVariant* parameters, GDBusMethodInvocation* invocation) const {
    GVariant* ids = nullptr;
    GVariant* names = nullptr;
    g_variant_get(parameters, "(@ai@as)", &ids, &names);
    std::vector<gint32> asked = idsOf(ids);
    const std::vector<std::string> wanted = textsOf(names);
    g_variant_unref(ids);
    g_variant_unref(names);
    // None asked for means all of them.
    if (asked.empty()) {
        // Example: with two entries, an empty request becomes ids 0, 1 and 2.
        for (gint32 id = kRootId; known(id); ++id) {
            asked.push_back(id);
        }
    }
    GVariantBuilder found;
    g_variant_builder_init(&found, G_VARIANT_TYPE("a(ia{sv})"));
    for (const gint32 id : asked) {
        // Unknown ids are skipped without an error, so the reply may list fewer ids than were
        // asked for.
        if (known(id)) {
            g_variant_builder_add(&found, "(i@a{sv})", id, properties(id, wanted));
        }
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &found));
}

void NotifierMenu::answerGetProperty(GVariant* parameters, GDBusMethodInvocation* invocation) const {
    gint32 id = 0;
    const gchar* name = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &name);
    // properties returns a floating value; ref_sink makes it owned so the lookup can run before it
    // is released.
    GVariant* all = known(id) ? g_variant_ref_sink(properties(id, {name})) : nullptr;
    // Null when the id is unknown or its node lacks the name, e.g. 'label' on the root, which
    // holds only children-display.
    GVariant* value = all != nullptr ? g_variant_lookup_value(all, name, nullptr) : nullptr;
    if (all != nullptr) {
        g_variant_unref(all);
    }
    if (value == nullptr) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                              "No property %s on menu entry %d", name, id);
        return;
    }
    // The value is boxed in a variant for the 'v' out argument; the lookup's own reference is
    // dropped afterwards.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@v)", g_variant_new_variant(value)));
    g_variant_unref(value);
}

void NotifierMenu::answerEvent(GVariant* parameters, GDBusMethodInvocation* invocation) const {
    gint32 id = 0;
    const gchar* eventId = nullptr;
    // Null pointers skip the event's data and timestamp; eventId is borrowed from parameters.
    g_variant_get(parameters, "(i&svu)", &id, &eventId, nullptr, nullptr);
    if (!known(id)) {
        refuseUnknown(invocation, id);
        return;
    }
    // The action is held as a copy, so it does not rely on entries_ while it runs, and the host
    // gets its reply first whatever the action does to this menu.
    const std::function<void()> action = actionOf(id, eventId);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (action) {
        action();
    }
}

void NotifierMenu::answerEventGroup(GVariant* parameters, GDBusMethodInvocation* invocation) const {
    GVariantBuilder unknown;
    g_variant_builder_init(&unknown, G_VARIANT_TYPE("ai"));
    std::vector<std::function<void()>> actions;
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    gint32 id = 0;
    const gchar* eventId = nullptr;
    // Events on unknown ids are reported back; events on known ids keep only non-empty click
    // actions.
    while (g_variant_iter_next(events, "(i&svu)", &id, &eventId, nullptr, nullptr)) {
        if (!known(id)) {
            g_variant_builder_add(&unknown, "i", id);
        } else if (std::function<void()> action = actionOf(id, eventId)) {
            actions.push_back(std::move(action));
        }
    }
    g_variant_iter_free(events);
    // All actions run after the reply is queued, in the order their events came; the unknown ids
    // go back in the 'ai' reply.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &unknown));
    for (const std::function<void()>& action : actions) {
        action();
    }
}

void NotifierMenu::answerAboutToShow(GVariant* parameters, GDBusMethodInvocation* invocation) const {
    gint32 id = 0;
    g_variant_get(parameters, "(i)", &id);
    if (!known(id)) {
        refuseUnknown(invocation, id);
        return;
    }
    // The entries never change: nothing needs an update.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
}

void NotifierMenu::answerAboutToShowGroup(GVariant* parameters, GDBusMethodInvocation* invocation) const {
    GVariant* ids = nullptr;
    g_variant_get(parameters, "(@ai)", &ids);
    GVariantBuilder needed;
    g_variant_builder_init(&needed, G_VARIANT_TYPE("ai"));
    GVariantBuilder unknown;
    g_variant_builder_init(&unknown, G_VARIANT_TYPE("ai"));
    // needed always stays empty; only unknown ids are listed. Example: with two entries, ids 1 and
    // 5 give ([], [5]).
    for (const gint32 id : idsOf(ids)) {
        if (!known(id)) {
            g_variant_builder_add(&unknown, "i", id);
        }
    }
    g_variant_unref(ids);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(aiai)", &needed, &unknown));
}

std::function<void()> NotifierMenu::actionOf(gint32 id, const gchar* eventId) const {
    // The root and any event other than 'clicked' give an empty function, which callers skip.
    if (id == kRootId || std::strcmp(eventId, "clicked") != 0) {
        return nullptr;
    }
    // The entry's activate may itself be empty, which callers also skip.
    return entries_[id - 1].activate;
}

}  // namespace platform::tray
