"""Outlook's main window, showing the calendar.

Command+2 switches it to the calendar (it starts on the mail view) and Command+T selects today, the first
two of the shortcuts with which the application opens a new event.
"""

from datetime import date

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

import keys  # noqa: E402
from accessible import present  # noqa: E402

TITLE = "Calendar"


class MainWindow:
    def __init__(self, ident):
        """ident: the window's accessible identifier; empty for none."""
        self.window = present(Gtk.Window(title=TITLE), ident=ident)
        self.window.set_default_size(520, 360)
        self._views = Gtk.Stack()
        self._views.add_titled(Gtk.Label(label="Inbox"), "mail", "Mail")
        self._calendar = Gtk.Calendar()
        self._views.add_titled(self._calendar, "calendar", "Calendar")
        box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
        box.pack_start(Gtk.StackSwitcher(stack=self._views), False, False, 0)
        box.pack_start(self._views, True, True, 0)
        self.window.add(box)
        self.window.connect("key-press-event", self._key_pressed)

    def _key_pressed(self, _window, event):
        pressed = keys.shortcut(event)
        if pressed == keys.NEW_EVENT_SEQUENCE[0]:
            self._views.set_visible_child_name("calendar")
        elif pressed == keys.NEW_EVENT_SEQUENCE[1]:
            today = date.today()
            self._calendar.select_month(today.month - 1, today.year)
            self._calendar.select_day(today.day)
        return False
