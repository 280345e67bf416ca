"""Waiting until the virtual screen shows the desktop's present state, before a picture of it is taken.

What a test reads on the accessibility bus or through a peer's control interface runs ahead of the
screen: a window the toolkit has mapped is not on the screen until the window manager has framed and
mapped it; a change of a widget is drawn at the client's next frame, and the X server holds the new
pixels only once it has processed the client's drawing; the window manager draws and removes frames in
its own time. Nothing composites on the virtual X server, so what a client has not drawn yet is simply
not on the screen. The evidence waited for, each a round trip through the party that lags:

- the windows the caller names are viewable, the windows it names as gone are not;
- the window manager has handled everything before a request of ours (it answers
  _NET_REQUEST_FRAME_EXTENTS in order with the rest of its events);
- every client window the window manager shows has drawn a whole frame after this moment: the window
  manager's frame synchronisation (_NET_WM_SYNC_REQUEST, then a ConfigureNotify) asks the client to set
  its counter once it has drawn, and an Expose of the whole window makes that frame draw all of it. The
  counter is set after the frame's drawing in the client's requests, so once the server reads it so, it
  holds the pixels.
"""

import time

from .waiting import TIMEOUT_S, run_until
from .xconnection import SUBSTRUCTURE_NOTIFY_MASK, SUBSTRUCTURE_REDIRECT_MASK, XConnection, XError

SYNC_REQUEST = "_NET_WM_SYNC_REQUEST"
# How long a client may take to answer a frame request before it is asked again: a request can go astray
# when the window manager's own takes its place.
REASK_S = 2

_connection = None


def connection():
    """The process's one connection to the X server, opened on first use."""
    global _connection
    if _connection is None:
        _connection = XConnection()
    return _connection


class Screen:
    def __init__(self):
        self.x = connection()

    def wait_drawn(self, shown=(), gone=(), timeout_s=TIMEOUT_S):
        """Returns once the windows of shown (X ids) are viewable, those of gone are not, the window manager
        has caught up and every window it shows has drawn a frame since the call; TimeoutError naming what
        did not happen otherwise."""
        shown, gone = [int(window) for window in shown], [int(window) for window in gone]
        self._wait(lambda: all(self.x.viewable(window) for window in shown), timeout_s,
                   lambda: "windows " + ", ".join(f"{window:#x}" for window in shown if not self.x.viewable(window))
                   + " to be mapped")
        self._wait(lambda: not any(self.x.viewable(window) for window in gone), timeout_s,
                   lambda: "windows " + ", ".join(f"{window:#x}" for window in gone if self.x.viewable(window))
                   + " to go from the screen")
        self._wait_window_manager(timeout_s)
        self._wait_frames(timeout_s)

    def clients(self):
        """The client windows the window manager shows now."""
        return [window for window in self.x.property(self.x.root, "_NET_CLIENT_LIST") or []
                if self.x.viewable(window)]

    def geometry(self, window):
        """(x, y, width, height) of the window's inside on the screen."""
        return self.x.geometry(int(window))

    def visible_parts(self, window):
        """The parts of the window's inside that no window the window manager stacks above it covers, as
        rectangles (x, y, width, height) on the screen."""
        window = int(window)
        stacking = self.x.property(self.x.root, "_NET_CLIENT_LIST_STACKING") or []
        parts = [self.geometry(window)]
        above = stacking[stacking.index(window) + 1:] if window in stacking else []
        for other in above:
            if not self.x.viewable(other):
                continue
            x, y, width, height = self.geometry(other)
            left, right, top, bottom = self.x.property(other, "_NET_FRAME_EXTENTS") or (0, 0, 0, 0)
            hole = (x - left, y - top, width + left + right, height + top + bottom)
            parts = [piece for part in parts for piece in _subtract(part, hole)]
        return parts

    def _wait_window_manager(self, timeout_s):
        if self.x.atom("_NET_REQUEST_FRAME_EXTENTS") not in (self.x.property(self.x.root, "_NET_SUPPORTED") or []):
            raise RuntimeError("the window manager does not answer _NET_REQUEST_FRAME_EXTENTS")
        probe = self.x.create_window()
        try:
            self.x.send_client_message(probe, self.x.root, SUBSTRUCTURE_NOTIFY_MASK | SUBSTRUCTURE_REDIRECT_MASK,
                                       "_NET_REQUEST_FRAME_EXTENTS", [])
            self._wait(lambda: self.x.property(probe, "_NET_FRAME_EXTENTS") is not None, timeout_s,
                       lambda: "the window manager to answer")
        finally:
            self.x.destroy_window(probe)

    def _wait_frames(self, timeout_s):
        """Asks every shown client window for a whole frame and waits until each has drawn it; a window that
        went meanwhile is no longer on the screen and is not waited for."""
        pending = {}
        for window in self.clients():
            try:
                pending[window] = self._request_frame(window)
            except XError:
                continue

        def drawn():
            for window, (counter, value, asked, at) in list(pending.items()):
                try:
                    now = self.x.counter(counter)
                    if now >= value or not self.x.viewable(window):
                        del pending[window]
                    elif now != asked or time.monotonic() - at > REASK_S:
                        # The client answered another request, the window manager's own, which took the
                        # place of ours before its configure, or ours went astray: ask again.
                        pending[window] = self._request_frame(window)
                except XError:
                    del pending[window]
            return not pending

        self._wait(drawn, timeout_s,
                   lambda: "windows " + ", ".join(f"{window:#x}" for window in pending) + " to draw a frame")

    def _request_frame(self, window):
        """Asks the window's client for a frame of all of it; (its counter, the value it sets once drawn, the
        value it held when asked, when it was asked)."""
        protocols = self.x.property(window, "WM_PROTOCOLS") or []
        counters = self.x.property(window, SYNC_REQUEST + "_COUNTER")
        if self.x.atom(SYNC_REQUEST) not in protocols or not counters:
            raise RuntimeError(f"window {window:#x} takes no part in frame synchronisation: nothing tells when it"
                               " has drawn")
        counter = counters[0]
        asked = self.x.counter(counter)
        value = asked + 1
        x, y, width, height = self.x.geometry(window)
        # The request is armed by the ConfigureNotify and answered after the next frame; the Expose after it
        # makes that frame draw the whole window.
        self.x.send_client_message(window, window, 0, "WM_PROTOCOLS",
                                   [self.x.atom(SYNC_REQUEST), 0, value & 0xFFFFFFFF, value >> 32, 0])
        self.x.send_configure_notify(window, x, y, width, height)
        self.x.send_expose(window, width, height)
        return counter, value, asked, time.monotonic()

    @staticmethod
    def _wait(done, timeout_s, what):
        if not run_until(done, timeout_s):
            raise TimeoutError(f"the screen: {what()} did not happen within {timeout_s} s")



def intersection(parts, others):
    """Where a rectangle (x, y, width, height) of parts meets one of others, as rectangles."""
    return [common for part in parts for other in others for common in [_overlap(part, other)] if common]


def _subtract(rectangle, hole):
    """The rectangle without the hole, as at most four rectangles."""
    common = _overlap(rectangle, hole)
    if common is None:
        return [rectangle]
    x, y, width, height = rectangle
    left, top, common_width, common_height = common
    right, bottom = left + common_width, top + common_height
    pieces = [(x, y, width, top - y), (x, bottom, width, y + height - bottom),
              (x, top, left - x, common_height), (right, top, x + width - right, common_height)]
    return [piece for piece in pieces if piece[2] > 0 and piece[3] > 0]


def _overlap(rectangle, other):
    """The rectangle both cover, or None."""
    x, y, width, height = rectangle
    ox, oy, owidth, oheight = other
    left, top = max(x, ox), max(y, oy)
    right, bottom = min(x + width, ox + owidth), min(y + height, oy + oheight)
    return (left, top, right - left, bottom - top) if left < right and top < bottom else None
