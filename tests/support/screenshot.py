#!/usr/bin/python3
"""Saves the whole X display as a PNG file: screenshot.py FILE"""

import sys

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

root = Gdk.get_default_root_window()
picture = Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height())
if picture is None or not picture.savev(sys.argv[1], "png", [], []):
    sys.exit("screenshot: the display could not be read")
