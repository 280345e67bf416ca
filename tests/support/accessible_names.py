#!/usr/bin/python3
"""Prints what an assistive technology reads of a process's widgets: accessible_names.py PID

One line "<role>\t<name>" per accessible object of the process, depth first, then "END". Exits 1 when the
process has no accessible application on the accessibility bus."""

import sys

from gi.repository import Gio, GLib

REGISTRY = "org.a11y.atspi.Registry"
ROOT_PATH = "/org/a11y/atspi/accessible/root"
ACCESSIBLE = "org.a11y.atspi.Accessible"
# Each call answers within this, or the reader gives up: the process under test serves it from its main loop.
TIMEOUT_MS = 30000


def call(bus, name, path, interface, method, arguments, reply):
    return bus.call_sync(name, path, interface, method, arguments, GLib.VariantType(reply),
                         Gio.DBusCallFlags.NONE, TIMEOUT_MS, None).unpack()


def accessibility_bus():
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, "(s)")[0]
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


def children(bus, name, path):
    return call(bus, name, path, ACCESSIBLE, "GetChildren", None, "(a(so))")[0]


def walk(bus, name, path, depth=0):
    role = call(bus, name, path, ACCESSIBLE, "GetRoleName", None, "(s)")[0]
    label = call(bus, name, path, "org.freedesktop.DBus.Properties", "Get",
                 GLib.Variant("(ss)", (ACCESSIBLE, "Name")), "(v)")[0]
    print(f"{role}\t{label}", flush=True)
    if depth < 64:
        for child_name, child_path in children(bus, name, path):
            walk(bus, child_name, child_path, depth + 1)


def main():
    pid = int(sys.argv[1])
    bus = accessibility_bus()
    for name, path in children(bus, REGISTRY, ROOT_PATH):
        owner = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)), "(u)")[0]
        if owner == pid:
            walk(bus, name, path)
            print("END", flush=True)
            return 0
    print(f"no accessible application of process {pid}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
