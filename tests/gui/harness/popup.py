"""The program's popup as a user shows it again: under the tray item, closed and opened from the tray's
menu; or as a window of its own, activated as a click on it would."""

import pyatspi

from .scripting import answer
from .snwatcher import Tray
from .windows import activate

TITLE = "Palvo Scheduler"
OPEN_ENTRY = "Open Palvo Scheduler"


class TrayPopup:
    """The popup under the tray item: shown again by closing it and opening it from the tray."""

    menu = 0

    def __init__(self, app):
        self.app, self.tray = app, Tray()
        self.item = self.tray.wait_item()

    def open(self):
        self.tray.click(self.item, OPEN_ENTRY)
        self.app.wait_for(lambda: answer("GetPopoverState") != "('Hidden',)", what="the popup to open")

    def show_again(self):
        if answer("GetPopoverState") != "('Hidden',)":
            self.tray.click(self.item, OPEN_ENTRY)
            self.app.wait_for(lambda: answer("GetPopoverState") == "('Hidden',)", what="the popup to close")
        self.open()

    def choose(self, entries):
        self.tray.click(self.item, entries[self.menu])


class WindowPopup:
    """The popup as a window of its own, which the program opens at its start: shown again by activating
    it as a click on it would."""

    menu = 1

    def __init__(self, app, pid):
        self.app, self.pid = app, pid

    def open(self):
        self.app.window(TITLE)

    def show_again(self):
        """Returns once the program has heard of the activation: its window reads as active."""
        activate(TITLE, pid=self.pid)
        self.app.wait_for(lambda: self.app.window(TITLE).getState().contains(pyatspi.STATE_ACTIVE),
                          what="the program's window to be active")

    def choose(self, entries):
        self.app.click(self.app.find(pyatspi.ROLE_TOGGLE_BUTTON, "Menu"))
        self.app.click(self.app.wait_for(lambda: self.app.find(pyatspi.ROLE_MENU_ITEM, entries[self.menu]),
                                         what=f"the menu entry {entries[self.menu]!r}"))
