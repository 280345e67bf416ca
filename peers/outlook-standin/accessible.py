"""How the stand-in's widgets present themselves to assistive technologies.

The application finds Outlook's elements by accessible identifier and role, so every widget that stands
for one of them says both explicitly instead of relying on what GTK would choose.
"""

import gi

gi.require_version("Atk", "1.0")
from gi.repository import Atk  # noqa: E402

ROLE_GROUP = Atk.Role.PANEL
ROLE_SPLIT_GROUP = Atk.Role.SPLIT_PANE
ROLE_TAB_GROUP = Atk.Role.PAGE_TAB_LIST
ROLE_SCROLL_AREA = Atk.Role.SCROLL_PANE
ROLE_LAYOUT_AREA = Atk.Role.CANVAS
ROLE_WEB_AREA = Atk.Role.DOCUMENT_WEB
ROLE_DATE_EDITOR = Atk.Role.DATE_EDITOR


def present(widget, role=None, ident=None, name=None):
    """Gives the widget's accessible object the role, identifier and name that are not None; an empty
    identifier means none. Answers the widget."""
    accessible = widget.get_accessible()
    if role is not None:
        accessible.set_role(role)
    if ident is not None:
        accessible.set_accessible_id(ident)
    if name is not None:
        accessible.set_name(name)
    return widget
