"""The stand-in's control interface on the session bus, for the tests that drive it.

Exported on the stand-in's own connection, so a test reaches one instance by its unique name (written to
its ready file) even while a second instance waits in the queue of "com.microsoft.Outlook". Editors are
numbered from 1; 0 names the main window, and WindowId gives a window's X window. FinishLoading brings an
editor's delayed fields in at once, so a test need not race the delay; SetNewEventLoadDelay sets the delay
of the editors the new-event shortcuts open from then on; HoldBodyDrawing makes the editors draw a change
of their bodies late, as a busy Outlook does, so that a test can tell a picture taken too early. The
methods that wait (WaitLoaded, PresentWindow,
MoveWindow, MinimizeWindow, WaitForPastes, KeyLog) answer once their condition holds; the caller's call
time-out bounds them. The calendar methods change the events that the scripting interface (scripting.py)
serves, and make its answers misbehave; this interface keeps answering while those are held.
ExitAfterAnswers counts from the answers given so far.
"""

import gi

gi.require_version("GdkX11", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GdkX11, Gio, GLib, Gtk  # noqa: E402

import scripting  # noqa: E402

OBJECT_PATH = "/com/microsoft/Outlook/StandIn"
INTERFACE = "com.microsoft.Outlook.StandIn"
ERROR_NO_EDITOR = INTERFACE + ".Error.NoSuchEditor"
ERROR_NO_BODY = INTERFACE + ".Error.NoBody"
ERROR_INVALID = INTERFACE + ".Error.InvalidArgs"
# How often a moved window's place is looked at again until the window manager has put it there.
PLACE_RECHECK_MS = 20

INTROSPECTION = f"""
<node>
  <interface name="{INTERFACE}">
    <method name="OpenEditor">
      <arg direction="in" name="layout" type="i"/>
      <arg direction="in" name="fields" type="a{{sv}}"/>
      <arg direction="out" name="editor" type="u"/>
    </method>
    <method name="WaitLoaded"><arg direction="in" name="editor" type="u"/></method>
    <method name="FinishLoading"><arg direction="in" name="editor" type="u"/></method>
    <method name="ListEditors"><arg direction="out" name="editors" type="a(uib)"/></method>
    <method name="SetField">
      <arg direction="in" name="editor" type="u"/>
      <arg direction="in" name="key" type="s"/>
      <arg direction="in" name="value" type="v"/>
    </method>
    <method name="SetNewEventLoadDelay"><arg direction="in" name="milliseconds" type="u"/></method>
    <method name="PresentWindow"><arg direction="in" name="editor" type="u"/></method>
    <method name="MoveWindow">
      <arg direction="in" name="editor" type="u"/>
      <arg direction="in" name="x" type="i"/>
      <arg direction="in" name="y" type="i"/>
    </method>
    <method name="MinimizeWindow"><arg direction="in" name="editor" type="u"/></method>
    <method name="ShowLookalike"><arg direction="in" name="editor" type="u"/></method>
    <method name="SetAccessibleName">
      <arg direction="in" name="editor" type="u"/>
      <arg direction="in" name="name" type="s"/>
    </method>
    <method name="WindowId">
      <arg direction="in" name="editor" type="u"/>
      <arg direction="out" name="xid" type="t"/>
    </method>
    <method name="HoldBodyDrawing"><arg direction="in" name="held" type="b"/></method>
    <method name="CloseEditor"><arg direction="in" name="editor" type="u"/></method>
    <method name="GetBody">
      <arg direction="in" name="editor" type="u"/>
      <arg direction="out" name="text" type="s"/>
    </method>
    <method name="SetBody">
      <arg direction="in" name="editor" type="u"/>
      <arg direction="in" name="text" type="s"/>
    </method>
    <method name="GetCaret">
      <arg direction="in" name="editor" type="u"/>
      <arg direction="out" name="offset" type="i"/>
    </method>
    <method name="SetCaret">
      <arg direction="in" name="editor" type="u"/>
      <arg direction="in" name="offset" type="i"/>
    </method>
    <method name="GetSelection">
      <arg direction="in" name="editor" type="u"/>
      <arg direction="out" name="start" type="i"/>
      <arg direction="out" name="end" type="i"/>
    </method>
    <method name="SetSelection">
      <arg direction="in" name="editor" type="u"/>
      <arg direction="in" name="start" type="i"/>
      <arg direction="in" name="end" type="i"/>
    </method>
    <method name="WaitForPastes">
      <arg direction="in" name="editor" type="u"/>
      <arg direction="in" name="count" type="u"/>
      <arg direction="out" name="text" type="s"/>
    </method>
    <method name="KeyLog">
      <arg direction="in" name="at_least" type="u"/>
      <arg direction="out" name="entries" type="as"/>
    </method>
    <method name="ClearKeyLog"/>
    <method name="ClipboardTargets"><arg direction="out" name="targets" type="as"/></method>
    <method name="AddEvent">
      <arg direction="in" name="fields" type="a{{sv}}"/>
      <arg direction="out" name="id" type="x"/>
    </method>
    <method name="ChangeEvent">
      <arg direction="in" name="id" type="x"/>
      <arg direction="in" name="fields" type="a{{sv}}"/>
      <arg direction="in" name="removed" type="as"/>
    </method>
    <method name="RemoveEvent"><arg direction="in" name="id" type="x"/></method>
    <method name="ListEvents"><arg direction="out" name="events" type="a(xa{{sv}})"/></method>
    <method name="SaveEditor">
      <arg direction="in" name="editor" type="u"/>
      <arg direction="out" name="id" type="x"/>
    </method>
    <method name="HoldAnswers"><arg direction="in" name="held" type="b"/></method>
    <method name="ExitAfterAnswers"><arg direction="in" name="count" type="u"/></method>
    <method name="IgnoreActivate"><arg direction="in" name="ignored" type="b"/></method>
    <method name="Quit"/>
  </interface>
</node>
"""


class Control:
    def __init__(self, connection, stand_in):
        self._stand_in = stand_in
        info = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION).interfaces[0]
        self._registration = connection.register_object(OBJECT_PATH, info, self._call, None, None)

    def _call(self, _connection, _sender, _path, _interface, method, parameters, invocation):
        handler = getattr(self, "_" + method)
        try:
            handler(invocation, *parameters.unpack())
        except LookupError as error:
            invocation.return_dbus_error(error.args[0], error.args[1])
        except (ValueError, TypeError) as error:
            invocation.return_dbus_error(ERROR_INVALID, str(error))

    def _editor(self, number):
        editor = self._stand_in.editors.get(number)
        if editor is None:
            raise LookupError(ERROR_NO_EDITOR, f"no editor {number}")
        return editor

    def _body(self, number):
        editor = self._editor(number)
        if editor.body is None:
            raise LookupError(ERROR_NO_BODY, f"editor {number} has no body (yet)")
        return editor.body

    def _OpenEditor(self, invocation, layout, fields):
        editor = self._stand_in.open_editor(layout, fields)
        invocation.return_value(GLib.Variant("(u)", (editor.number,)))

    def _WaitLoaded(self, invocation, number):
        self._editor(number).when_loaded(lambda: invocation.return_value(None))

    def _FinishLoading(self, invocation, number):
        self._editor(number).finish_loading()
        invocation.return_value(None)

    def _ListEditors(self, invocation):
        editors = [(e.number, e.layout.code, e.loaded) for e in self._stand_in.editors.values()]
        invocation.return_value(GLib.Variant("(a(uib))", (editors,)))

    def _SetField(self, invocation, number, key, value):
        if not self._editor(number).set_field(key, value):
            raise ValueError(f"editor {number} shows no field {key!r}")
        invocation.return_value(None)

    def _window(self, number):
        """The editor's window, or the main window for 0."""
        if number != 0:
            return self._editor(number).window
        if self._stand_in.main_window is None:
            raise LookupError(ERROR_NO_EDITOR, "the stand-in shows no main window")
        return self._stand_in.main_window.window

    def _PresentWindow(self, invocation, number):
        window = self._window(number)
        # Answered once the window has the keyboard focus, so that keys sent next reach it.
        if window.is_active():
            invocation.return_value(None)
            return
        handlers = []

        def activated(*_):
            if window.is_active():
                window.disconnect(handlers[0])
                invocation.return_value(None)

        handlers.append(window.connect("notify::is-active", activated))
        window.present_with_time(Gdk.CURRENT_TIME)

    def _SetNewEventLoadDelay(self, invocation, milliseconds):
        self._stand_in.new_event_load_delay = milliseconds
        invocation.return_value(None)

    def _MoveWindow(self, invocation, number, x, y):
        window = self._window(number)
        window.move(x, y)

        # Answered once the window manager has put the window there, so that its place reads anew. The
        # toolkit tells no event for a move alone: the place is looked at again until it is there.
        def placed():
            if window.get_position() != (x, y):
                return GLib.SOURCE_CONTINUE
            invocation.return_value(None)
            return GLib.SOURCE_REMOVE

        if placed() == GLib.SOURCE_CONTINUE:
            GLib.timeout_add(PLACE_RECHECK_MS, placed)

    def _MinimizeWindow(self, invocation, number):
        window = self._window(number)
        gdk_window = window.get_window()
        # Answered once the window manager has minimised the window, as the toolkit hears it.
        if gdk_window.get_state() & Gdk.WindowState.ICONIFIED:
            invocation.return_value(None)
            return
        handlers = []

        def changed(_window, event):
            if event.new_window_state & Gdk.WindowState.ICONIFIED:
                window.disconnect(handlers[0])
                invocation.return_value(None)

        handlers.append(window.connect("window-state-event", changed))
        window.iconify()

    def _ShowLookalike(self, invocation, number):
        """Shows a window of the window's title where its frame is, which the window manager does not manage (as
        a popup): the toolkit lists one window of that title more than the window manager does. Answered once it
        is mapped; it goes with the window."""
        window = self._window(number)
        frame = window.get_window().get_frame_extents()
        lookalike = Gtk.Window(type=Gtk.WindowType.POPUP, title=window.get_title())
        lookalike.move(frame.x, frame.y)
        lookalike.set_size_request(frame.width, frame.height)
        window.connect("destroy", lambda *_: lookalike.destroy())
        handlers = []

        def mapped(*_):
            lookalike.disconnect(handlers[0])
            invocation.return_value(None)
            return False

        handlers.append(lookalike.connect("map-event", mapped))
        lookalike.show_all()

    def _SetAccessibleName(self, invocation, number, name):
        """Names the window's accessible otherwise than its title, which the window manager still shows: the
        toolkit's window then has no X window of its title."""
        self._window(number).get_accessible().set_name(name)
        invocation.return_value(None)

    def _WindowId(self, invocation, number):
        """The X window of the window, for a test that acts on it as another client would (moves it to
        another workspace through the window manager, withdraws it, waits for its drawing)."""
        gdk_window = self._window(number).get_window()
        if not isinstance(gdk_window, GdkX11.X11Window):
            raise LookupError(ERROR_NO_EDITOR, f"window {number} has no X window")
        invocation.return_value(GLib.Variant("(t)", (gdk_window.get_xid(),)))

    def _HoldBodyDrawing(self, invocation, held):
        self._stand_in.hold_body_drawing(held)
        invocation.return_value(None)

    def _CloseEditor(self, invocation, number):
        self._stand_in.close_editor(self._editor(number))
        invocation.return_value(None)

    def _GetBody(self, invocation, number):
        invocation.return_value(GLib.Variant("(s)", (self._body(number).text(),)))

    def _SetBody(self, invocation, number, text):
        self._body(number)
        self._editor(number).set_body(text)
        invocation.return_value(None)

    def _GetCaret(self, invocation, number):
        invocation.return_value(GLib.Variant("(i)", (self._body(number).caret(),)))

    def _SetCaret(self, invocation, number, offset):
        self._body(number).set_caret(offset)
        invocation.return_value(None)

    def _GetSelection(self, invocation, number):
        invocation.return_value(GLib.Variant("(ii)", self._body(number).selection()))

    def _SetSelection(self, invocation, number, start, end):
        self._body(number).set_selection(start, end)
        invocation.return_value(None)

    def _WaitForPastes(self, invocation, number, count):
        editor = self._editor(number)
        editor.when_pasted(count, lambda text: invocation.return_value(GLib.Variant("(s)", (text,))))

    def _KeyLog(self, invocation, at_least):
        self._stand_in.key_log.when_longer(at_least,
                                           lambda entries: invocation.return_value(GLib.Variant("(as)", (entries,))))

    def _ClearKeyLog(self, invocation):
        self._stand_in.key_log.clear()
        invocation.return_value(None)

    def _ClipboardTargets(self, invocation):
        def answer(_clipboard, atoms, _data=None):
            names = [atom.name() for atom in atoms or []]
            invocation.return_value(GLib.Variant("(as)", (names,)))

        Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).request_targets(answer)

    def _AddEvent(self, invocation, fields):
        invocation.return_value(GLib.Variant("(x)", (self._scripting().add_event(fields),)))

    def _ChangeEvent(self, invocation, event_id, fields, removed):
        self._scripting().calendar.change(event_id, fields, removed)
        invocation.return_value(None)

    def _RemoveEvent(self, invocation, event_id):
        self._scripting().remove_event(event_id)
        invocation.return_value(None)

    def _ListEvents(self, invocation):
        events = [(event_id, {key: GLib.Variant(scripting.FIELDS[key][1] if key != "master" else "x", value)
                              for key, value in event.items()})
                  for event_id, event in self._scripting().calendar.events.items()]
        invocation.return_value(GLib.Variant("(a(xa{sv}))", (events,)))

    def _SaveEditor(self, invocation, number):
        invocation.return_value(GLib.Variant("(x)", (self._scripting().save_editor(self._editor(number)),)))

    def _HoldAnswers(self, invocation, held):
        self._scripting().answers.hold(held)
        invocation.return_value(None)

    def _ExitAfterAnswers(self, invocation, count):
        self._scripting().answers.end_after(count)
        invocation.return_value(None)

    def _IgnoreActivate(self, invocation, ignored):
        self._scripting().ignore_activate = ignored
        invocation.return_value(None)

    def _scripting(self):
        return self._stand_in.scripting

    def _Quit(self, invocation):
        invocation.return_value(None)
        GLib.idle_add(Gtk.main_quit)
