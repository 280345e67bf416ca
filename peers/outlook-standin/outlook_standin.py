#!/usr/bin/python3
"""A stand-in of Microsoft Outlook for Mac on a Linux desktop, for the tests of the Outlook automation.

It has the program identity the application looks for (program id and session-bus name
"com.microsoft.Outlook", window class "Microsoft Outlook"), a main calendar window and event editors in
the ten layouts the application knows, answers Outlook's shortcuts and pastes RTF into an editor's body,
and serves Outlook's scripting interface over a calendar of its own (scripting.py).
A second instance runs as well and waits in the queue of the bus name. Tests drive it through the
control interface (control.py) and learn its unique bus name from the ready file, written once the
name is asked for and the main window is on screen.

    outlook_standin.py --ready-file FILE [--window-order main-first|editor-first|editor-only]
                       [--main-id ID] [--load-delay MS] [--layout CODE] [--account EMAIL]
"""

import argparse
import os
import signal
import sys
import time

import gi

gi.require_version("GLib", "2.0")
from gi.repository import GLib  # noqa: E402

BUS_NAME = "com.microsoft.Outlook"
WINDOW_CLASS = "Microsoft Outlook"
# Before GTK starts: the program id names the windows (WM_CLASS) and the accessible application.
GLib.set_prgname(BUS_NAME)
GLib.set_application_name(WINDOW_CLASS)

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gio, Gtk  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import keys  # noqa: E402
import ready_file  # noqa: E402
from control import Control  # noqa: E402
from editor import Editor  # noqa: E402
from layouts import LAYOUTS  # noqa: E402
from main_window import MainWindow  # noqa: E402
from scripting import Scripting  # noqa: E402

MAIN_FIRST = "main-first"
EDITOR_FIRST = "editor-first"
EDITOR_ONLY = "editor-only"
DEFAULT_MAIN_ID = "_NS:22"
DEFAULT_ACCOUNT = "organizer@palvo.example"
# RequestName's answers, as the bus defines them.
NAME_OWNER = 1
NAME_QUEUED = 2
# A new event starts at the next full half hour and lasts half an hour.
HALF_HOUR = 1800


class StandIn:
    def __init__(self, options):
        self.options = options
        self.editors = {}
        self.key_log = keys.KeyLog()
        self._shortcuts = keys.NewEventShortcuts(self._open_new_event)
        self._next_number = 1
        self.new_event_load_delay = options.load_delay  # of the editors the shortcuts open, in milliseconds
        self._body_drawing_held = False  # whether the editors draw a body's change only at their next configure
        self.main_window = None
        self.scripting = None  # set once the stand-in is on the bus
        if options.window_order != EDITOR_ONLY:
            self.main_window = MainWindow(options.main_id)
            self._watch_keys(self.main_window.window)
            self.main_window.window.connect("delete-event", lambda *_: Gtk.main_quit())

    def open_editor(self, code, fields):
        """Shows an editor of the layout with the fields (editor.Editor), and, as "load_delay_ms", a load delay
        other than the option's."""
        layout = LAYOUTS.get(code)
        if layout is None:
            raise ValueError(f"no layout {code}; the layouts are 1 to {len(LAYOUTS)}")
        fields = dict(fields)
        delay = int(fields.pop("load_delay_ms", self.options.load_delay))
        editor = Editor(self._next_number, layout, fields, delay, self._watch_keys)
        editor.hold_body_drawing = self._body_drawing_held
        self._next_number += 1
        self.editors[editor.number] = editor
        editor.window.connect("delete-event", lambda *_: self.close_editor(editor) or True)
        if self.options.window_order == EDITOR_FIRST and self.main_window is not None:
            # Toolkits list an application's windows in the order they were first shown; shown again,
            # the main window goes after the editor.
            main = self.main_window.window
            main.hide()
            main.show_all()
            editor.window.present_with_time(Gdk.CURRENT_TIME)
        return editor

    def hold_body_drawing(self, held):
        """With held, every editor, open or opened later, draws a change of its body only once its window is next
        configured (editor.Editor.hold_body_drawing)."""
        self._body_drawing_held = held
        for editor in self.editors.values():
            editor.hold_body_drawing = held

    def close_editor(self, editor):
        self.editors.pop(editor.number, None)
        editor.close()

    def _open_new_event(self):
        start = (int(time.time()) // HALF_HOUR + 1) * HALF_HOUR
        self.open_editor(self.options.layout, {"subject": "", "location": "", "start": start,
                                               "end": start + HALF_HOUR, "all_day": 0, "body": "",
                                               "load_delay_ms": self.new_event_load_delay})

    def _watch_keys(self, window):
        window.connect("key-press-event", self._key_event)
        window.connect("key-release-event", self._key_event)

    def _key_event(self, window, event):
        self.key_log.record(event)
        if event.type == Gdk.EventType.KEY_PRESS:
            self._shortcuts.press(event)
            if keys.shortcut(event) == keys.SAVE:
                for editor in self.editors.values():
                    if editor.window is window:
                        self.scripting.save_editor(editor)
        return False


def parse_options(arguments):
    parser = argparse.ArgumentParser(description="A stand-in of Microsoft Outlook for the desktop tests.")
    parser.add_argument("--ready-file", help="written with the unique bus name once the stand-in is ready")
    parser.add_argument("--window-order", choices=(MAIN_FIRST, EDITOR_FIRST, EDITOR_ONLY), default=MAIN_FIRST,
                        help="whether the main window comes before the editors, after them, or not at all")
    parser.add_argument("--main-id", default=DEFAULT_MAIN_ID,
                        help="the main window's accessible identifier; empty for none")
    parser.add_argument("--load-delay", type=int, default=0, metavar="MS",
                        help="how long a new editor's fields take to arrive")
    parser.add_argument("--layout", type=int, choices=sorted(LAYOUTS), default=10,
                        help="the layout of the editors the shortcuts open")
    parser.add_argument("--account", default=DEFAULT_ACCOUNT,
                        help="the e-mail address of the default account, the organiser of saved events")
    return parser.parse_args(arguments)


def main(arguments):
    options = parse_options(arguments)
    Gdk.set_program_class(WINDOW_CLASS)
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    stand_in = StandIn(options)
    stand_in.scripting = Scripting(connection, stand_in, options.account)
    Control(connection, stand_in)
    reply = connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                 "RequestName", GLib.Variant("(su)", (BUS_NAME, 0)), GLib.VariantType("(u)"),
                                 Gio.DBusCallFlags.NONE, -1, None)
    if reply.unpack()[0] not in (NAME_OWNER, NAME_QUEUED):
        sys.exit(f"outlook-standin: the bus refused the name {BUS_NAME}")

    announced = []

    def ready(*_):
        if options.ready_file and not announced:
            ready_file.write(options.ready_file, connection.get_unique_name())
            announced.append(True)
        return False

    if stand_in.main_window is None:
        GLib.idle_add(ready)
    else:
        stand_in.main_window.window.connect("map-event", ready)
        stand_in.main_window.window.show_all()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, Gtk.main_quit)
    Gtk.main()


if __name__ == "__main__":
    main(sys.argv[1:])
