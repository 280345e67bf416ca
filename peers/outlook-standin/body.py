"""The body of an event editor, in the four forms Outlook's releases use.

- "body": a text element carrying the identifier "Body";
- "layout": a scroll area holding a layout area that holds the text element;
- "web": a scroll area holding a web area, one text leaf per paragraph;
- "web-group": a scroll area holding a group that holds such a web area.

A text body keeps GTK's own caret and selection. A web body has no caret GTK knows of, so it keeps its
own insertion point, a character offset into its text, and pastes there.
"""

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

from accessible import (ROLE_GROUP, ROLE_LAYOUT_AREA, ROLE_SCROLL_AREA, ROLE_WEB_AREA,  # noqa: E402
                        present)
from layouts import BODY_ID  # noqa: E402

FORMS = ("body", "layout", "web", "web-group")


class TextBody:
    """A multi-line text element."""

    def __init__(self, text, ident=None):
        self.view = present(Gtk.TextView(), ident=ident, name="Body")
        self.view.set_wrap_mode(Gtk.WrapMode.WORD_CHAR)
        self.view.set_size_request(480, 160)
        self.set_text(text)

    @property
    def focus_widget(self):
        return self.view

    def text(self):
        buffer = self.view.get_buffer()
        return buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)

    def set_text(self, text):
        buffer = self.view.get_buffer()
        buffer.set_text(text)
        buffer.place_cursor(buffer.get_start_iter())

    def caret(self):
        buffer = self.view.get_buffer()
        return buffer.get_iter_at_mark(buffer.get_insert()).get_offset()

    def set_caret(self, offset):
        self.set_selection(offset, offset)

    def selection(self):
        buffer = self.view.get_buffer()
        bounds = buffer.get_selection_bounds()
        if not bounds:
            caret = self.caret()
            return caret, caret
        return bounds[0].get_offset(), bounds[1].get_offset()

    def set_selection(self, start, end):
        buffer = self.view.get_buffer()
        buffer.select_range(buffer.get_iter_at_offset(end), buffer.get_iter_at_offset(start))

    def paste(self, text):
        """Inserts text at the caret, in place of a selection, as a paste from the keyboard would."""
        buffer = self.view.get_buffer()
        buffer.delete_selection(True, True)
        buffer.insert_at_cursor(text)


class WebBody:
    """A web area: one text leaf per paragraph, and an insertion point of its own."""

    def __init__(self, text):
        self.area = present(Gtk.Box(orientation=Gtk.Orientation.VERTICAL), role=ROLE_WEB_AREA, name="Body")
        # Focusable, so that it can hold the keyboard focus a paste goes to.
        self.area.set_can_focus(True)
        self.area.set_size_request(480, 160)
        self._text = ""
        self._caret = 0
        self.set_text(text)

    @property
    def focus_widget(self):
        return self.area

    def text(self):
        return self._text

    def set_text(self, text):
        self._text = text
        self._caret = min(self._caret, len(text))
        for leaf in self.area.get_children():
            self.area.remove(leaf)
        if text:
            for paragraph in text.split("\n"):
                leaf = Gtk.Label(label=paragraph, xalign=0)
                self.area.pack_start(leaf, False, False, 0)
        self.area.show_all()

    def caret(self):
        return self._caret

    def set_caret(self, offset):
        self._caret = max(0, min(offset, len(self._text)))

    def selection(self):
        return self._caret, self._caret

    def set_selection(self, start, end):
        self.set_caret(end)

    def paste(self, text):
        caret = self._caret
        self._caret = caret + len(text)
        self.set_text(self._text[:caret] + text + self._text[caret:])


def build(form, text):
    """The widget to place in the editor for a body of that form, and the body itself."""
    if form == "body":
        body = TextBody(text, ident=BODY_ID)
        return body.view, body
    scroll_area = present(Gtk.Box(orientation=Gtk.Orientation.VERTICAL), role=ROLE_SCROLL_AREA)
    if form == "layout":
        body = TextBody(text)
        inner = present(Gtk.Box(orientation=Gtk.Orientation.VERTICAL), role=ROLE_LAYOUT_AREA)
        inner.pack_start(body.view, True, True, 0)
    elif form == "web":
        body = WebBody(text)
        inner = body.area
    elif form == "web-group":
        body = WebBody(text)
        inner = present(Gtk.Box(orientation=Gtk.Orientation.VERTICAL), role=ROLE_GROUP)
        inner.pack_start(body.area, True, True, 0)
    else:
        raise ValueError(f"unknown body form {form!r}")
    scroll_area.pack_start(inner, True, True, 0)
    return scroll_area, body
