"""Outlook's scripting interface, served by the stand-in on the session bus over a calendar of its own.

The application object "/com/microsoft/Outlook" (interface com.microsoft.Outlook.Application) has the
properties Name and DefaultAccount (an account object with EmailAddress) and the methods Activate,
CalendarEvents and FilterCalendarEvents(key, since, organizer), which answers, in the calendar's order, the
events whose key ("modificationDate" or "endTime") is at or after since and whose organiser is the one given.
Each event is an object "/com/microsoft/Outlook/Events/<Id>" whose properties read the event's fields; a
field the event lacks answers the error com.microsoft.Outlook.Error.NoValue. Times are milliseconds since
the epoch, UTC.

The tests change the calendar through the control interface, and make the answers misbehave: every
scripting answer held until released (the control interface keeps answering meanwhile), the stand-in
ending after a number of answers, or Activate answered without bringing a window forward.
"""

import time

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gio, GLib, Gtk  # noqa: E402

APP_PATH = "/com/microsoft/Outlook"
APP_INTERFACE = "com.microsoft.Outlook.Application"
ACCOUNT_PATH = "/com/microsoft/Outlook/DefaultAccount"
ACCOUNT_INTERFACE = "com.microsoft.Outlook.Account"
EVENT_PATH = "/com/microsoft/Outlook/Events/{}"
EVENT_INTERFACE = "com.microsoft.Outlook.CalendarEvent"
PROPERTIES_INTERFACE = "org.freedesktop.DBus.Properties"
ERROR_NO_VALUE = "com.microsoft.Outlook.Error.NoValue"
ERROR_INVALID = "com.microsoft.Outlook.Error.InvalidArgs"
ERROR_NO_EVENT = "com.microsoft.Outlook.Error.NoSuchEvent"
APP_NAME = "Microsoft Outlook"
NO_OBJECT = "/"

# An event's fields by the control interface's keys: (property, D-Bus type). "master" holds the Id of the
# series' event and reads as its object path, "/" when the event has none.
FIELDS = {
    "subject": ("Subject", "s"),
    "start": ("StartTime", "x"),
    "end": ("EndTime", "x"),
    "all_day": ("AllDayFlag", "b"),
    "content": ("PlainTextContent", "s"),
    "recurring": ("IsRecurring", "b"),
    "occurrence": ("IsOccurrence", "b"),
    "master": ("Master", "o"),
    "modified": ("ModificationDate", "x"),
    "organizer": ("Organizer", "s"),
}
# The Python type each D-Bus type of a field takes in the control interface's a{sv}.
_PYTHON_TYPES = {"s": str, "x": int, "b": bool, "o": int}
# The keys FilterCalendarEvents compares with since.
FILTER_KEYS = {"modificationDate": "modified", "endTime": "end"}


def _properties_xml(properties):
    return "".join(f'<property name="{name}" type="{kind}" access="read"/>' for name, kind in properties)


INTROSPECTION = f"""
<node>
  <interface name="{APP_INTERFACE}">
    {_properties_xml((("Name", "s"), ("DefaultAccount", "o")))}
    <method name="Activate"/>
    <method name="CalendarEvents"><arg direction="out" name="events" type="ao"/></method>
    <method name="FilterCalendarEvents">
      <arg direction="in" name="key" type="s"/>
      <arg direction="in" name="since" type="x"/>
      <arg direction="in" name="organizer" type="s"/>
      <arg direction="out" name="events" type="ao"/>
    </method>
  </interface>
  <interface name="{ACCOUNT_INTERFACE}">{_properties_xml((("EmailAddress", "s"),))}</interface>
  <interface name="{EVENT_INTERFACE}">
    {_properties_xml([("Id", "x")] + list(FIELDS.values()))}
  </interface>
</node>
"""


def now_ms():
    return int(time.time() * 1000)


class Calendar:
    """The events in the order they were added; Ids count from 1 and are never reused."""

    def __init__(self):
        self.events = {}
        self._next_id = 1

    def add(self, fields):
        """Adds an event with the fields (FIELDS' keys), modified now unless "modified" says when; its Id."""
        event_id = self._next_id
        self._next_id += 1
        self.events[event_id] = {}
        self.change(event_id, fields, ())
        return event_id

    def change(self, event_id, fields, removed):
        """Sets the fields and takes away those named in removed; modified now unless "modified" is given."""
        event = self.event(event_id)
        unknown = (set(fields) | set(removed)) - set(FIELDS)
        if unknown:
            raise ValueError(f"unknown event fields {sorted(unknown)}")
        for key, value in fields.items():
            if type(value) is not _PYTHON_TYPES[FIELDS[key][1]]:
                raise ValueError(f"event field {key} takes {FIELDS[key][1]}, not {value!r}")
        for key in removed:
            event.pop(key, None)
        event.update(fields)
        if "modified" not in fields and "modified" not in removed:
            event["modified"] = now_ms()

    def remove(self, event_id):
        self.event(event_id)
        del self.events[event_id]

    def matching(self, key, since, organizer):
        """The Ids of the events whose key is at or after since and whose organiser is organizer."""
        field = FILTER_KEYS.get(key)
        if field is None:
            raise ValueError(f"no filter key {key!r}; the keys are {', '.join(FILTER_KEYS)}")
        return [event_id for event_id, event in self.events.items()
                if field in event and event[field] >= since and event.get("organizer") == organizer]

    def event(self, event_id):
        if event_id not in self.events:
            raise LookupError(ERROR_NO_EVENT, f"no event {event_id}")
        return self.events[event_id]


class Answers:
    """Every scripting answer passes here: given at once, held until released, or never given once the
    stand-in is to end after a number of answers."""

    def __init__(self):
        self.held = False
        self.exit_after = 0  # end after this many answers; 0 for never
        self.given = 0
        self._queue = []
        self._ending = False

    def give(self, invocation, answer):
        """answer(invocation) replies to the call, now or when the hold ends."""
        if self.held or self._ending:
            # Kept, not dropped, so the call stays open until the hold ends or the process does.
            self._queue.append((invocation, answer))
            return
        answer(invocation)
        self.given += 1
        if self.exit_after and self.given >= self.exit_after:
            self._ending = True
            invocation.get_connection().flush_sync(None)
            GLib.idle_add(Gtk.main_quit)

    def end_after(self, count):
        """Ends the stand-in once count more answers have been given; 0 for never."""
        self.exit_after = self.given + count if count else 0

    def hold(self, held):
        self.held = held
        if not held:
            queue, self._queue = self._queue, []
            for invocation, answer in queue:
                self.give(invocation, answer)


class Scripting:
    def __init__(self, connection, stand_in, account):
        self._stand_in = stand_in
        self.calendar = Calendar()
        self.answers = Answers()
        self.ignore_activate = False
        self._account = account
        self._connection = connection
        self._info = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION)
        self._registrations = {}
        # No property getter: property reads come to _call, so they can be held and answered with errors.
        connection.register_object(APP_PATH, self._interface(APP_INTERFACE), self._call, None, None)
        connection.register_object(ACCOUNT_PATH, self._interface(ACCOUNT_INTERFACE), self._call, None, None)

    def add_event(self, fields):
        event_id = self.calendar.add(fields)
        self._registrations[event_id] = self._connection.register_object(
            EVENT_PATH.format(event_id), self._interface(EVENT_INTERFACE), self._call, None, None)
        return event_id

    def save_editor(self, editor):
        """Writes the editor's fields into its event, made (with the default account as organiser) at its
        first save; the event's Id."""
        fields = editor.event_fields()
        if editor.saved_id in self.calendar.events:
            self.calendar.change(editor.saved_id, fields, ())
        else:
            editor.saved_id = self.add_event(dict(fields, organizer=self._account))
        return editor.saved_id

    def remove_event(self, event_id):
        self.calendar.remove(event_id)
        self._connection.unregister_object(self._registrations.pop(event_id))

    def _interface(self, name):
        return self._info.lookup_interface(name)

    def _call(self, _connection, _sender, path, interface, method, parameters, invocation):
        self.answers.give(invocation, lambda call: self._answer(call, path, interface, method, parameters))

    def _answer(self, invocation, path, interface, method, parameters):
        try:
            if interface == PROPERTIES_INTERFACE and method == "Get":
                value = self._property(path, *parameters.unpack())
                invocation.return_value(GLib.Variant("(v)", (value,)))
            elif method == "Activate":
                self._activate()
                invocation.return_value(None)
            elif method == "CalendarEvents":
                invocation.return_value(GLib.Variant("(ao)", (self._paths(self.calendar.events),)))
            elif method == "FilterCalendarEvents":
                ids = self.calendar.matching(*parameters.unpack())
                invocation.return_value(GLib.Variant("(ao)", (self._paths(ids),)))
            else:
                invocation.return_dbus_error(ERROR_INVALID, f"{interface}.{method} is not offered")
        except LookupError as error:
            invocation.return_dbus_error(error.args[0], error.args[1])
        except ValueError as error:
            invocation.return_dbus_error(ERROR_INVALID, str(error))

    def _property(self, path, interface, name):
        if path == APP_PATH and name == "Name":
            return GLib.Variant("s", APP_NAME)
        if path == APP_PATH and name == "DefaultAccount":
            return GLib.Variant("o", ACCOUNT_PATH)
        if path == ACCOUNT_PATH and name == "EmailAddress":
            return GLib.Variant("s", self._account)
        event_id = int(path.rsplit("/", 1)[1]) if path.startswith(EVENT_PATH.format("")) else None
        event = self.calendar.event(event_id)
        if name == "Id":
            return GLib.Variant("x", event_id)
        for key, (property_name, kind) in FIELDS.items():
            if property_name != name:
                continue
            if key == "master":
                return GLib.Variant("o", EVENT_PATH.format(event[key]) if key in event else NO_OBJECT)
            if key not in event:
                raise LookupError(ERROR_NO_VALUE, f"event {event_id} has no {name}")
            return GLib.Variant(kind, event[key])
        raise ValueError(f"{interface} has no property {name}")

    def _activate(self):
        if self.ignore_activate:
            return
        editors = list(self._stand_in.editors.values())
        main = self._stand_in.main_window
        window = main.window if main is not None else editors[-1].window if editors else None
        if window is not None:
            window.present_with_time(Gdk.CURRENT_TIME)

    @staticmethod
    def _paths(ids):
        return [EVENT_PATH.format(event_id) for event_id in ids]
