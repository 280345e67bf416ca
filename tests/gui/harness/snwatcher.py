"""The tray host of the desktop tests, which no package offers under Xvfb: owns
org.kde.StatusNotifierWatcher on the session bus, records the items that register (bus name and object
path) and drops those whose bus name goes away. Run as a program it prints "ready" once it owns the name
and serves until it is ended.

Tray, for the tests, reads an item's icon, status and menu (com.canonical.dbusmenu) and clicks a menu
entry by its label.
"""

import signal
import sys
import time

from gi.repository import Gio, GLib

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
CALL_TIMEOUT_MS = 30000

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


class Watcher:
    """The watcher object; items are "<bus name><object path>" as the protocol spells them."""

    def __init__(self, bus):
        self.bus = bus
        self.items = []
        self.name_watches = {}
        interface = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        bus.register_object(WATCHER_PATH, interface, self._call, self._property, None)

    def _call(self, bus, sender, path, interface, method, parameters, invocation):
        service = parameters.unpack()[0]
        if method == "RegisterStatusNotifierItem":
            # An item may give its object path alone: its bus name is then the caller's.
            name, object_path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
            self._register(name + object_path, name)
        else:
            self._emit("StatusNotifierHostRegistered", None)
        invocation.return_value(None)

    def _property(self, bus, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", self.items)
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    def _register(self, item, name):
        if item not in self.items:
            self.items.append(item)
            self._emit("StatusNotifierItemRegistered", GLib.Variant("(s)", (item,)))
            self._changed()
        if name not in self.name_watches:
            self.name_watches[name] = Gio.bus_watch_name_on_connection(
                self.bus, name, Gio.BusNameWatcherFlags.NONE, None, lambda *_: self._vanished(name))

    def _vanished(self, name):
        Gio.bus_unwatch_name(self.name_watches.pop(name))
        for item in [item for item in self.items if item.startswith(name + "/")]:
            self.items.remove(item)
            self._emit("StatusNotifierItemUnregistered", GLib.Variant("(s)", (item,)))
        self._changed()

    def _changed(self):
        self.bus.emit_signal(None, WATCHER_PATH, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                             GLib.Variant("(sa{sv}as)", (WATCHER_NAME, {
                                 "RegisteredStatusNotifierItems": GLib.Variant("as", self.items)}, [])))

    def _emit(self, signal_name, parameters):
        self.bus.emit_signal(None, WATCHER_PATH, WATCHER_NAME, signal_name, parameters)


class Tray:
    """The tests' view of the watcher's items, over the session bus."""

    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def items(self):
        """The registered items, "<bus name><object path>"; none while no watcher runs."""
        try:
            return self._get(WATCHER_NAME, WATCHER_PATH, WATCHER_NAME, "RegisteredStatusNotifierItems")
        except GLib.Error:
            return []

    def wait_item(self, timeout_s=None):
        """The first registered item once there is one; TimeoutError when none registers in time."""
        from .waiting import TIMEOUT_S, run_until
        items = run_until(self.items, timeout_s or TIMEOUT_S)
        if not items:
            raise TimeoutError("no tray item registered")
        return items[0]

    def item(self, item):
        """IconName, Status and Menu (an object path) of an item."""
        name, path = _split(item)
        return {key: self._get(name, path, ITEM_INTERFACE, key) for key in ("IconName", "Status", "Menu")}

    def menu(self, item):
        """The item's menu entries as (id, label, enabled, visible), labels without their mnemonic marks."""
        name, path = _split(item)
        menu_path = self._get(name, path, ITEM_INTERFACE, "Menu")
        _, layout = self._call(name, menu_path, MENU_INTERFACE, "GetLayout", GLib.Variant("(iias)", (0, -1, [])))
        return [entry for child in layout[2] for entry in _entries(child)]

    def click(self, item, label):
        """Sends "clicked" to the item's menu entry of that label; LookupError when there is none."""
        name, path = _split(item)
        menu_path = self._get(name, path, ITEM_INTERFACE, "Menu")
        for entry_id, entry_label, _, _ in self.menu(item):
            if entry_label == label:
                event = GLib.Variant("(isvu)", (entry_id, "clicked", GLib.Variant("i", 0), int(time.time())))
                self._call(name, menu_path, MENU_INTERFACE, "Event", event)
                return
        raise LookupError(f"no menu entry {label!r} in {self.menu(item)}")

    def _get(self, name, path, interface, key):
        return self._call(name, path, "org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", (interface, key)))[0]

    def _call(self, name, path, interface, method, parameters):
        return self.bus.call_sync(name, path, interface, method, parameters, None, Gio.DBusCallFlags.NONE,
                                  CALL_TIMEOUT_MS, None).unpack()


def _split(item):
    slash = item.index("/")
    return item[:slash], item[slash:]


def _entries(node):
    entry_id, properties, children = node
    label = properties.get("label", "").replace("_", "")
    yield entry_id, label, properties.get("enabled", True), properties.get("visible", True)
    for child in children:
        yield from _entries(child)


def main():
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    Watcher(bus)
    outcome = []

    def acquired(*_):
        outcome.append(True)
        print("ready", flush=True)

    def lost(*_):
        if not outcome:
            print(f"snwatcher: {WATCHER_NAME} is owned by another process", file=sys.stderr, flush=True)
        outcome.append(False)
        loop.quit()

    Gio.bus_own_name_on_connection(bus, WATCHER_NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, acquired, lost)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: loop.quit() or False)
    loop.run()
    return 0 if outcome and outcome[0] and len(outcome) == 1 else 1


if __name__ == "__main__":
    sys.exit(main())
