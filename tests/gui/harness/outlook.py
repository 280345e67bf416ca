"""The stand-in Outlook of a session as the tests drive it, through its control interface on the session
bus (peers/outlook-standin/control.py): editors opened on events, brought to the front, moved, closed and
filled in when told, their bodies read; and put where the window manager does not show them here (minimised,
on another workspace, withdrawn by another client) and brought back."""

import time

from gi.repository import Gio, GLib

from . import windows
from .session import STANDIN_INTERFACE, STANDIN_PATH
from .waiting import run_until

# Only ends a hung call: the methods that wait answer once their condition holds.
CALL_TIMEOUT_MS = 120 * 1000
DAY_S = 24 * 3600
# The layout of the editors the tests open: the one with every field the create flow reads.
EDITOR_LAYOUT = 1
# How long a held new editor's fields take to arrive unless told: past any test.
HELD_LOAD_MS = 3600 * 1000


class StandInOutlook:
    def __init__(self, session):
        self.name = session.standin_name
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(self, method, signature=None, *arguments):
        """The method's answer: its one value, or the tuple of several."""
        parameters = GLib.Variant(signature, arguments) if signature else None
        result = self.bus.call_sync(self.name, STANDIN_PATH, STANDIN_INTERFACE, method, parameters, None,
                                    Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None)
        values = result.unpack() if result is not None else ()
        return values[0] if len(values) == 1 else values

    def open_editor(self, subject, start=None, body="Agenda", **fields):
        """Opens an editor on an event of an hour from start (seconds; tomorrow's next hour unless given) and
        waits until it has loaded; its number."""
        if start is None:
            start = (int(time.time()) // 3600 + 1) * 3600 + DAY_S
        values = {"subject": GLib.Variant("s", subject), "start": GLib.Variant("x", start),
                  "end": GLib.Variant("x", start + 3600), "body": GLib.Variant("s", body)}
        values.update({key: GLib.Variant("s", value) for key, value in fields.items()})
        editor = self.call("OpenEditor", "(ia{sv})", EDITOR_LAYOUT, values)
        self.call("WaitLoaded", "(u)", editor)
        return editor

    def present(self, editor):
        """Brings the editor (0: the main window) to the front; returns once it has the keyboard focus."""
        self.call("PresentWindow", "(u)", editor)

    def move(self, editor, x, y):
        """Puts the editor's window at x, y; returns once the window manager has put it there."""
        self.call("MoveWindow", "(uii)", editor, x, y)

    def window_id(self, editor):
        """The editor's X window (0: the main window's)."""
        return self.call("WindowId", "(u)", editor)

    def hold_body_drawing(self, held):
        """With held, the editors draw a change of their bodies (a paste, set_body) only when their windows are
        next configured, as the screen's frame synchronisation does (screen.Screen)."""
        self.call("HoldBodyDrawing", "(b)", held)

    def put_away(self, editor, how):
        """Puts the editor where the window manager does not show it here, how being windows.MINIMISED,
        windows.OTHER_WORKSPACE or None (withdrawn by another client); returns once the window manager shows it
        so."""
        window = self.window_id(editor)
        if how == windows.MINIMISED:
            self.call("MinimizeWindow", "(u)", editor)
        elif how == windows.OTHER_WORKSPACE:
            windows.move_to_workspace(window, 1)
        else:
            windows.withdraw(window)
        self._wait_state(window, how)

    def bring_back(self, editor):
        """Shows the editor here again and brings it to the front."""
        window = self.window_id(editor)
        away = windows.state(window)
        if away == windows.OTHER_WORKSPACE:
            windows.move_to_workspace(window, 0)
            self._wait_state(window, windows.SHOWN)
        elif away is None:
            windows.map_again(window)
            self._wait_state(window, windows.SHOWN)
        # A minimised window comes back once brought to the front.
        self.present(editor)
        self._wait_state(window, windows.SHOWN)

    @staticmethod
    def _wait_state(window, state):
        if not run_until(lambda: windows.state(window) == state):
            raise TimeoutError(f"the window manager shows window {window} {windows.state(window)}, not {state}")

    def close(self, editor):
        self.call("CloseEditor", "(u)", editor)

    def hold_new_events(self, held):
        """With held, the editors the new-event shortcuts open show at once but get their fields only when
        finish_loading says so (an hour otherwise); without, at once."""
        self.call("SetNewEventLoadDelay", "(u)", HELD_LOAD_MS if held else 0)

    def finish_loading(self, editor):
        self.call("FinishLoading", "(u)", editor)

    def editors(self):
        """The numbers of the open editors, in the order they were opened."""
        return [number for number, _layout, _loaded in self.call("ListEditors")]

    def body(self, editor):
        return self.call("GetBody", "(u)", editor)

    def set_body(self, editor, text):
        self.call("SetBody", "(us)", editor, text)

    def invitation(self, editor):
        """The editor's body once it holds a join link, else None."""
        body = self.body(editor)
        return body if "/join/" in body else None
