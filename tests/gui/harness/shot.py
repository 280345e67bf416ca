"""Screenshots of the virtual screen, kept for every run so that a failure can be looked at afterwards:
<artefacts>/<test>/NN-<step>.png, numbered in the order they were taken."""

import os
import re

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import Gdk  # noqa: E402


class Shots:
    """The screenshots of one test, in a folder of its own under the artefacts folder."""

    def __init__(self, artefacts, test):
        self.folder = os.path.join(artefacts, re.sub(r"[^A-Za-z0-9._-]", "_", test))
        self.taken = 0

    def shot(self, step):
        """Saves the root window as the next picture; its path."""
        picture = grab()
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


def blank(picture):
    """Whether the picture is one colour throughout."""
    pixels = picture.get_pixels()
    step = picture.get_n_channels()
    first = pixels[:step]
    return all(pixels[offset:offset + step] == first for offset in range(0, len(pixels), step))
