"""A small reader of the accessibility tree over D-Bus, for the stand-in's tests: what an assistive
technology (and the application) sees of its widgets."""

from gi.repository import Gio, GLib

REGISTRY = "org.a11y.atspi.Registry"
ROOT_PATH = "/org/a11y/atspi/accessible/root"
ACCESSIBLE = "org.a11y.atspi.Accessible"
TEXT = "org.a11y.atspi.Text"
VALUE = "org.a11y.atspi.Value"
COMPONENT = "org.a11y.atspi.Component"
PROPERTIES = "org.freedesktop.DBus.Properties"
TIMEOUT_MS = 5000
# States of AtspiStateType.
STATE_CHECKED = 4
STATE_MULTI_LINE = 17
STATE_INDETERMINATE = 32


def accessibility_bus():
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, TIMEOUT_MS, None).unpack()[0]
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


class Element:
    def __init__(self, bus, name, path):
        self.bus, self.name, self.path = bus, name, path

    def _call(self, interface, method, arguments=None, reply="()"):
        return self.bus.call_sync(self.name, self.path, interface, method, arguments, GLib.VariantType(reply),
                                  Gio.DBusCallFlags.NONE, TIMEOUT_MS, None).unpack()

    def _property(self, interface, name):
        return self._call(PROPERTIES, "Get", GLib.Variant("(ss)", (interface, name)), "(v)")[0]

    def children(self):
        return [Element(self.bus, name, path) for name, path in self._call(ACCESSIBLE, "GetChildren", None,
                                                                             "(a(so))")[0]]

    def role(self):
        return self._call(ACCESSIBLE, "GetRoleName", None, "(s)")[0]

    def ident(self):
        return self._property(ACCESSIBLE, "AccessibleId")

    def label(self):
        return self._property(ACCESSIBLE, "Name")

    def states(self):
        """The numbers of the states set (AtspiStateType)."""
        words = self._call(ACCESSIBLE, "GetState", None, "(au)")[0]
        return {index * 32 + bit for index, word in enumerate(words) for bit in range(32) if word & (1 << bit)}

    def interfaces(self):
        return self._call(ACCESSIBLE, "GetInterfaces", None, "(as)")[0]

    def text(self):
        return self._call(TEXT, "GetText", GLib.Variant("(ii)", (0, -1)), "(s)")[0]

    def caret(self):
        return self._property(TEXT, "CaretOffset")

    def set_caret(self, offset):
        return self._call(TEXT, "SetCaretOffset", GLib.Variant("(i)", (offset,)), "(b)")[0]

    def selection(self):
        """The first selection's start and end."""
        return self._call(TEXT, "GetSelection", GLib.Variant("(i)", (0,)), "(ii)")

    def value(self):
        return self._property(VALUE, "CurrentValue")

    def extents(self):
        """Its place and size on the screen: x, y, width, height."""
        return self._call(COMPONENT, "GetExtents", GLib.Variant("(u)", (0,)), "((iiii))")[0]

    def grab_focus(self):
        return self._call(COMPONENT, "GrabFocus", None, "(b)")[0]

    def find(self, ident):
        """The first element below this one, depth first, that carries the identifier; None if none."""
        for child in self.children():
            if child.ident() == ident:
                return child
            found = child.find(ident)
            if found is not None:
                return found
        return None


def applications(bus):
    return Element(bus, REGISTRY, ROOT_PATH).children()


def application_of(bus, pid):
    """The accessible application of the process; None when it has none (yet)."""
    for application in applications(bus):
        owner = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "GetConnectionUnixProcessID", GLib.Variant("(s)", (application.name,)),
                              GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, TIMEOUT_MS, None).unpack()[0]
        if owner == pid:
            return application
    return None
