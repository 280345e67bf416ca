"""Screenshots of the virtual screen, kept for every run so that a failure can be looked at afterwards:
<artefacts>/<test>/NN-<step>.png, numbered in the order they were taken. A step's picture is taken once the
screen shows the state the test has seen (screen.Screen.wait_drawn); a picture of a failure shows the
screen as it is, since what failed may be the drawing itself."""

import os
import re

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import Gdk  # noqa: E402

from .screen import Screen  # noqa: E402


class Shots:
    """The screenshots of one test, in a folder of its own under the artefacts folder."""

    def __init__(self, artefacts, test):
        self.folder = os.path.join(artefacts, re.sub(r"[^A-Za-z0-9._-]", "_", test))
        self.taken = 0

    def shot(self, step, shown=(), gone=()):
        """Saves the screen as the next picture once it shows the present state: the X windows of shown mapped,
        those of gone off the screen, every window drawn since the call (Screen.wait_drawn, whose TimeoutError
        names what did not happen); its path."""
        Screen().wait_drawn(shown, gone)
        return self._save(step, grab())

    def as_is(self, step):
        """Saves the screen as it is now as the next picture, without waiting for anything; its path."""
        return self._save(step, grab())

    def _save(self, step, picture):
        os.makedirs(self.folder, exist_ok=True)
        self.taken += 1
        path = os.path.join(self.folder, "%02d-%s.png" % (self.taken, re.sub(r"[^A-Za-z0-9._-]", "_", step)))
        picture.savev(path, "png", [], [])
        return path


def grab():
    """The root window's picture (a GdkPixbuf)."""
    root = Gdk.get_default_root_window()
    picture = Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height())
    if picture is None:
        raise RuntimeError("the screen could not be read")
    return picture


def region(picture, x, y, width, height):
    """The pixels of the part of picture at x, y of that size, clipped to the picture, as bytes."""
    left, top = max(0, x), max(0, y)
    right, bottom = min(picture.get_width(), x + width), min(picture.get_height(), y + height)
    if right <= left or bottom <= top:
        return b""
    pixels = picture.get_pixels()
    stride, channels = picture.get_rowstride(), picture.get_n_channels()
    return b"".join(pixels[row * stride + left * channels:row * stride + right * channels]
                    for row in range(top, bottom))


def blank(picture):
    """Whether the picture is one colour throughout."""
    pixels = picture.get_pixels()
    step = picture.get_n_channels()
    first = pixels[:step]
    return all(pixels[offset:offset + step] == first for offset in range(0, len(pixels), step))
