"""The ribbon of an event editor, in the two forms the application tells apart.

The 2011 form holds a group "_NS:117" that, for an occurrence of a series, holds the edit-series control
"_NS:198". The 2016 form holds a scroll area of four groups; only for an occurrence does the fourth hold a
button. The application looks for nothing else, so the other controls are plain labels.
"""

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

from accessible import ROLE_GROUP, ROLE_SCROLL_AREA, ROLE_TAB_GROUP, present  # noqa: E402
from layouts import RIBBON_2011  # noqa: E402

GROUP_2011_ID = "_NS:117"
EDIT_SERIES_2011_ID = "_NS:198"
EDIT_SERIES_TEXT = "Edit Series"
# The labels of the 2016 form's four groups when none holds the edit-series control.
GROUPS_2016 = ("Appointment", "Scheduling Assistant", "Time Zones", "Occurrence")


def _box(role=None, ident=None, orientation=Gtk.Orientation.HORIZONTAL):
    box = Gtk.Box(orientation=orientation, spacing=8)
    return present(box, role=role, ident=ident)


def build(form, edit_series):
    """A ribbon of the form ("2011" or "2016"), with the edit-series control when edit_series."""
    ribbon = _box(role=ROLE_TAB_GROUP)
    ribbon.set_margin_start(8)
    ribbon.set_margin_end(8)
    if form == RIBBON_2011:
        group = _box(role=ROLE_GROUP, ident=GROUP_2011_ID)
        group.pack_start(Gtk.Label(label="Appointment"), False, False, 0)
        if edit_series:
            group.pack_start(present(Gtk.Button(label=EDIT_SERIES_TEXT), ident=EDIT_SERIES_2011_ID), False, False, 0)
        ribbon.pack_start(group, False, False, 0)
        return ribbon
    scroll_area = _box(role=ROLE_SCROLL_AREA)
    for index, text in enumerate(GROUPS_2016):
        group = _box(role=ROLE_GROUP)
        last = index == len(GROUPS_2016) - 1
        group.pack_start(Gtk.Button(label=EDIT_SERIES_TEXT) if last and edit_series else Gtk.Label(label=text),
                         False, False, 0)
        scroll_area.pack_start(group, False, False, 0)
    ribbon.pack_start(scroll_area, False, False, 0)
    return ribbon
