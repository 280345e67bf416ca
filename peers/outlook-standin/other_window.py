#!/usr/bin/python3
"""A window of another application, for the tests that need something other than Outlook on screen: an
ordinary window in front, a window kept above the others, or a dock.

    other_window.py --ready-file FILE [--title TEXT] [--window-class NAME] [--above | --dock]

The ready file is written once the window is on screen.
"""

import argparse
import os
import signal
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ready_file  # noqa: E402

DEFAULT_NAME = "Other App"


def main(arguments):
    parser = argparse.ArgumentParser(description="A foreign window for the desktop tests.")
    parser.add_argument("--ready-file", required=True)
    parser.add_argument("--title", default=DEFAULT_NAME)
    # Not "--class": GTK takes that option for itself.
    parser.add_argument("--window-class", default=DEFAULT_NAME, help="the WM_CLASS class")
    kind = parser.add_mutually_exclusive_group()
    kind.add_argument("--above", action="store_true", help="kept above ordinary windows")
    kind.add_argument("--dock", action="store_true", help="a dock, as panels are")
    options = parser.parse_args(arguments)

    Gdk.set_program_class(options.window_class)
    window = Gtk.Window(title=options.title)
    window.set_default_size(300, 200)
    if options.dock:
        window.set_type_hint(Gdk.WindowTypeHint.DOCK)
    window.set_keep_above(options.above)
    window.add(Gtk.Label(label=options.title))
    window.connect("delete-event", Gtk.main_quit)

    def ready(*_):
        ready_file.write(options.ready_file, str(os.getpid()))
        window.disconnect(handler)
        return False

    handler = window.connect("map-event", ready)
    window.show_all()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, Gtk.main_quit)
    Gtk.main()


if __name__ == "__main__":
    main(sys.argv[1:])
