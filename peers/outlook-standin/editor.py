"""An event editor window built from one of the ten layouts and the fields asked for.

Its accessible children are the ribbon, then the main group that holds the fields and the body. A field
left out of the request is left out of the window. With a load delay the window shows at once but its
fields arrive only after the delay, as Outlook's do while a new event loads.
"""

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

import body as bodies  # noqa: E402
import keys  # noqa: E402
import ribbon  # noqa: E402
from accessible import ROLE_GROUP, ROLE_SPLIT_GROUP, present  # noqa: E402
from date_picker import DatePicker  # noqa: E402
from layouts import FIELD_KEYS, MAIN_GROUP  # noqa: E402
from rtf_reader import read_rtf  # noqa: E402

RTF_TARGET = Gdk.Atom.intern("text/rtf", False)

UNTITLED = "Untitled"
# What a request may say beside the fields themselves.
OPTION_KEYS = ("edit_series", "body", "body_form", "alternates")
RECURRENCE_TEXT = "Occurs every week"


class Editor:
    def __init__(self, number, layout, fields, load_delay_ms, watch_keys):
        """fields: the field keys of layouts.FIELD_KEYS with their values (texts, epoch seconds, the all-day
        state 0, 1 or 2, recurrence as a flag), and optionally "edit_series", "body", "body_form" and
        "alternates". watch_keys(window) connects the stand-in's own key handlers to the window, ahead of the
        editor's, which stop the keys they handle. Raises ValueError for a key or body form it does not know."""
        unknown = set(fields) - set(FIELD_KEYS) - set(OPTION_KEYS)
        if unknown:
            raise ValueError(f"unknown editor fields {sorted(unknown)}")
        if fields.get("body_form", "body") not in bodies.FORMS:
            raise ValueError(f"unknown body form {fields['body_form']!r}; the forms are {', '.join(bodies.FORMS)}")
        self.number = number
        self.layout = layout
        self.fields = dict(fields)
        self.loaded = False
        self.pastes = 0
        self.body = None
        self.saved_id = None  # the calendar event of the last save; None before the first
        self._widgets = {}
        self._load_waiters = []
        self._paste_waiters = []
        self._load_timer = None  # the pending arrival of the fields; None once they are in
        # With it, a change of the body (a paste, set_body) is drawn only once the window is next configured:
        # a busy Outlook draws late, and the window manager's frame synchronisation (a sync request, then a
        # configure) is what asks for a frame. A test sets it to tell a picture taken before the drawing.
        self.hold_body_drawing = False
        self._drawing_held = False

        self.window = present(Gtk.Window(title=self.fields.get("subject") or UNTITLED), ident=layout.window_id)
        self.window.set_default_size(640, 420)
        self.window.set_titlebar(ribbon.build(layout.ribbon, bool(self.fields.get("edit_series"))))
        if layout.main_group == MAIN_GROUP:
            self._main = present(Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=6), role=ROLE_GROUP)
            self._fields_box = self._body_box = self._main
        else:
            self._main = present(Gtk.Paned(orientation=Gtk.Orientation.VERTICAL), role=ROLE_SPLIT_GROUP)
            self._fields_box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=6)
            self._body_box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
            self._main.pack1(self._fields_box, False, False)
            self._main.pack2(self._body_box, True, False)
        self.window.add(self._main)
        watch_keys(self.window)
        self.window.connect("key-press-event", self._key_pressed)
        self.window.connect("configure-event", self._configured)
        self.window.show_all()
        if load_delay_ms > 0:
            self._load_timer = GLib.timeout_add(load_delay_ms, self._load)
        else:
            self._load()

    def close(self):
        if self._load_timer is not None:
            GLib.source_remove(self._load_timer)
            self._load_timer = None
        self.window.destroy()

    def when_loaded(self, callback):
        """Calls callback once the fields are in the window: now, or when they arrive."""
        if self.loaded:
            callback()
        else:
            self._load_waiters.append(callback)

    def finish_loading(self):
        """Brings the fields in now when they have not arrived yet, so a test need not race the delay."""
        if self._load_timer is not None:
            GLib.source_remove(self._load_timer)
            self._load()

    def when_pasted(self, count, callback):
        """Calls callback with the body's text once count pastes into the body have ended."""
        self._paste_waiters.append((count, callback))
        self._notify_pasted()

    def set_field(self, key, value):
        """Changes a field the window shows; False when it has no such field."""
        widget = self._widgets.get(key)
        if widget is None:
            return False
        if isinstance(widget, DatePicker):
            widget.set_value(float(value))
        elif isinstance(widget, Gtk.CheckButton):
            _set_check(widget, int(value))
        else:
            widget.set_text(str(value))
        self.fields[key] = value
        return True

    def event_fields(self):
        """What saving the editor writes into the calendar: the fields it shows, as they read now (times in
        milliseconds, the all-day box as a flag, the body as the content)."""
        fields = {}
        for key, widget in self._widgets.items():
            if isinstance(widget, DatePicker):
                fields[key] = widget.seconds() * 1000
            elif isinstance(widget, Gtk.CheckButton):
                fields[key] = widget.get_active() and not widget.get_inconsistent()
            elif key == "subject":
                fields[key] = widget.get_text()
        if self.body is not None:
            fields["content"] = self.body.text()
        fields["recurring"] = bool(self.fields.get("recurrence"))
        return fields

    def _load(self):
        alternates = bool(self.fields.get("alternates"))
        for key in ("subject", "location"):
            if key in self.fields:
                entry = present(Gtk.Entry(), ident=self.layout.field_id(key, alternates), name=key.title())
                entry.set_text(self.fields[key])
                self._add(key, entry)
        for key, name in (("start", "Start"), ("end", "End")):
            if key in self.fields:
                self._add(key, DatePicker(self.fields[key], self.layout.field_id(key, alternates), name))
        if "all_day" in self.fields:
            check = present(Gtk.CheckButton(label="All day event"), ident=self.layout.field_id("all_day"))
            _set_check(check, int(self.fields["all_day"]))
            self._add("all_day", check)
        if self.fields.get("recurrence"):
            label = present(Gtk.Label(label=RECURRENCE_TEXT, xalign=0), ident=self.layout.field_id("recurrence"))
            self._fields_box.pack_start(label, False, False, 0)
        if "body" in self.fields:
            widget, self.body = bodies.build(self.fields.get("body_form", "body"), self.fields["body"])
            self._body_box.pack_start(widget, True, True, 0)
        self.window.show_all()
        self._load_timer = None
        self.loaded = True
        waiters, self._load_waiters = self._load_waiters, []
        for waiter in waiters:
            waiter()
        return GLib.SOURCE_REMOVE

    def _key_pressed(self, _window, event):
        if keys.shortcut(event) != keys.PASTE or self.body is None:
            return False
        if self.window.get_focus() is not self.body.focus_widget:
            return False
        Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).request_contents(RTF_TARGET, self._paste)
        return True

    def _paste(self, _clipboard, selection):
        data = selection.get_data() if selection is not None else None
        # Outlook pastes RTF only; a clipboard without it pastes nothing.
        if data and self.body is not None:
            self._change_body(lambda: self.body.paste(read_rtf(data)))
        self.pastes += 1
        self._notify_pasted()

    def set_body(self, text):
        """Puts text in the body in place of what it holds."""
        self._change_body(lambda: self.body.set_text(text))

    def _change_body(self, change):
        if self.hold_body_drawing and not self._drawing_held:
            self.window.get_window().freeze_updates()
            self._drawing_held = True
        change()

    def _configured(self, _window, _event):
        if self._drawing_held:
            self._drawing_held = False
            self.window.get_window().thaw_updates()
        return False

    def _notify_pasted(self):
        ready = [waiter for waiter in self._paste_waiters if self.pastes >= waiter[0]]
        self._paste_waiters = [waiter for waiter in self._paste_waiters if waiter not in ready]
        for _, callback in ready:
            callback(self.body.text() if self.body is not None else "")

    def _add(self, key, widget):
        self._widgets[key] = widget
        self._fields_box.pack_start(widget, False, False, 0)


def _set_check(check, state):
    """0 off, 1 on, 2 mixed, as a check box's value reads."""
    check.set_inconsistent(state == 2)
    check.set_active(state == 1)
