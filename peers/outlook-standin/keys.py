"""The keyboard side of the stand-in: the log of every key event its windows receive, and Outlook's
shortcuts.

Command+2, Command+T, Command+N and Command+Shift+I, pressed in that order, open the editor of a new
event (Control stands for Command here); Command+V in an editor pastes, which the editor handles itself;
Command+S saves an editor into the calendar.
"""

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

_MODIFIERS = ((Gdk.ModifierType.CONTROL_MASK, "control"), (Gdk.ModifierType.SHIFT_MASK, "shift"),
              (Gdk.ModifierType.MOD1_MASK, "alt"), (Gdk.ModifierType.SUPER_MASK, "super"))
CONTROL = "control"
CONTROL_SHIFT = "control+shift"
# The shortcuts that, in this order, open a new event's editor: (modifiers, key).
NEW_EVENT_SEQUENCE = ((CONTROL, "2"), (CONTROL, "t"), (CONTROL, "n"), (CONTROL_SHIFT, "i"))
PASTE = (CONTROL, "v")
SAVE = (CONTROL, "s")
# The keys that only modify others; pressed alone they neither advance nor break a sequence.
_MODIFIER_KEYS = frozenset(f"{key}_{side}" for key in ("Control", "Shift", "Alt", "Super", "Meta", "Hyper")
                           for side in "LR") | {"ISO_Level3_Shift", "Caps_Lock", "Num_Lock"}


def modifiers(event):
    """The modifiers held during a key event, as "control+shift", or "none"."""
    names = [name for mask, name in _MODIFIERS if event.state & mask]
    return "+".join(names) if names else "none"


def shortcut(event):
    """The key event as (modifiers, key), the key in lower case."""
    return modifiers(event), Gdk.keyval_name(Gdk.keyval_to_lower(event.keyval)) or ""


class KeyLog:
    """Every key event, as "press I control+shift" or "release Control_L control", in order of arrival."""

    def __init__(self):
        self.entries = []
        self._waiters = []

    def record(self, event):
        kind = "press" if event.type == Gdk.EventType.KEY_PRESS else "release"
        self.entries.append(f"{kind} {Gdk.keyval_name(event.keyval)} {modifiers(event)}")
        self._notify()

    def clear(self):
        self.entries.clear()

    def when_longer(self, count, callback):
        """Calls callback with the entries once there are at least count of them."""
        self._waiters.append((count, callback))
        self._notify()

    def _notify(self):
        ready = [waiter for waiter in self._waiters if len(self.entries) >= waiter[0]]
        self._waiters = [waiter for waiter in self._waiters if waiter not in ready]
        for _, callback in ready:
            callback(list(self.entries))


class NewEventShortcuts:
    """Follows the four shortcuts that open a new event; any other key press starts over."""

    def __init__(self, open_new_event):
        self._open_new_event = open_new_event
        self._next = 0

    def press(self, event):
        if Gdk.keyval_name(event.keyval) in _MODIFIER_KEYS:
            return
        pressed = shortcut(event)
        if pressed == NEW_EVENT_SEQUENCE[self._next]:
            self._next += 1
        else:
            self._next = 1 if pressed == NEW_EVENT_SEQUENCE[0] else 0
        if self._next == len(NEW_EVENT_SEQUENCE):
            self._next = 0
            self._open_new_event()
