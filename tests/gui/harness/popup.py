"""The program's popup as a user shows it again: under the tray item, closed and opened from the tray's
menu; or as a window of its own, activated as a click on it would. And the desktop's windows as the window
manager stacks and activates them, by title."""

import re
import subprocess

import pyatspi

from .scripting import CALL_TIMEOUT_S, answer
from .snwatcher import Tray

TITLE = "Palvo Scheduler"
OPEN_ENTRY = "Open Palvo Scheduler"


def _xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], check=True, capture_output=True, text=True,
                          timeout=CALL_TIMEOUT_S).stdout.split("\n")


def shown_window(title, pid=None):
    """The X id of the one shown window of that title (of that process). The title is compared whole:
    xdotool's search pattern also finds windows that only resemble it."""
    owner = ["--pid", str(pid)] if pid is not None else []
    found = [window for window in _xdotool("search", "--sync", "--onlyvisible", *owner, "--name", title)
             if window and _xdotool("getwindowname", window)[0] == title]
    if len(found) != 1:
        raise LookupError(f"{len(found)} shown windows of the title {title!r}")
    return int(found[0])


def activate(title, pid=None):
    """Activates the shown window of that title (of that process), as a click on it would; returns once it
    is active."""
    _xdotool("windowactivate", "--sync", str(shown_window(title, pid)))


def _root_windows(name):
    """The X ids a window property of the root window lists."""
    output = subprocess.run(["xprop", "-root", "-notype", name], check=True, capture_output=True, text=True,
                            timeout=CALL_TIMEOUT_S).stdout
    return [int(window, 16) for window in re.findall(r"0x[0-9a-fA-F]+", output.partition("#")[2])]


def active_window():
    """The X id of the window the window manager has active; 0 for none."""
    windows = _root_windows("_NET_ACTIVE_WINDOW")
    return windows[0] if windows else 0


def stacking():
    """The X ids of the windows the window manager manages, bottom to top."""
    return _root_windows("_NET_CLIENT_LIST_STACKING")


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
