"""The stand-in's scripting interface and calendar control as a client on the session bus sees them."""

import os
import sys
import unittest

os.environ["GDK_BACKEND"] = "x11"
from gi.repository import Gio, GLib  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import TIMEOUT_S, Session, _variant  # noqa: E402

APP_PATH = "/com/microsoft/Outlook"
APP_INTERFACE = "com.microsoft.Outlook.Application"
EVENT_INTERFACE = "com.microsoft.Outlook.CalendarEvent"
ACCOUNT = "me@palvo.example"


class ScriptingTest(unittest.TestCase):
    def setUp(self):
        self.session = Session(window_manager=False)
        self.addCleanup(self.session.close)
        self.control = self.session.start("--account", ACCOUNT)
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def add_event(self, **fields):
        return self.control.call("AddEvent", "(a{sv})", {key: _variant(value) for key, value in fields.items()},
                                 reply="(x)")

    def scripting(self, path, interface, method, signature=None, *arguments):
        parameters = GLib.Variant(signature, arguments) if signature else None
        reply = self.bus.call_sync("com.microsoft.Outlook", path, interface, method, parameters, None,
                                   Gio.DBusCallFlags.NONE, TIMEOUT_S * 1000, None)
        values = reply.unpack()
        return values[0] if len(values) == 1 else values

    def get(self, path, interface, name):
        return self.scripting(path, "org.freedesktop.DBus.Properties", "Get", "(ss)", interface, name)

    def assert_error(self, name, call, *arguments):
        with self.assertRaises(GLib.Error) as raised:
            call(*arguments)
        self.assertEqual(Gio.DBusError.get_remote_error(raised.exception), name)

    def test_events_fields_and_errors(self):
        series = self.add_event(subject="Series", organizer=ACCOUNT, end=2000, modified=10)
        occurrence = self.add_event(subject="Weekly", occurrence=True, master=series, organizer=ACCOUNT, end=1000,
                                    modified=20)
        event = f"{APP_PATH}/Events/{occurrence}"
        self.assertEqual(self.scripting(APP_PATH, APP_INTERFACE, "CalendarEvents"),
                         [f"{APP_PATH}/Events/{series}", event])
        self.assertEqual(self.scripting(APP_PATH, APP_INTERFACE, "FilterCalendarEvents", "(sxs)", "endTime", 1500,
                                        ACCOUNT), [f"{APP_PATH}/Events/{series}"])
        self.assertEqual(self.scripting(APP_PATH, APP_INTERFACE, "FilterCalendarEvents", "(sxs)",
                                        "modificationDate", 20, ACCOUNT), [event])
        self.assertEqual(self.get(APP_PATH, APP_INTERFACE, "Name"), "Microsoft Outlook")
        account = self.get(APP_PATH, APP_INTERFACE, "DefaultAccount")
        self.assertEqual(self.get(account, "com.microsoft.Outlook.Account", "EmailAddress"), ACCOUNT)
        self.assertEqual(self.get(event, EVENT_INTERFACE, "Id"), occurrence)
        self.assertEqual(self.get(event, EVENT_INTERFACE, "Master"), f"{APP_PATH}/Events/{series}")
        self.assertEqual(self.get(f"{APP_PATH}/Events/{series}", EVENT_INTERFACE, "Master"), "/")
        self.assertTrue(self.get(event, EVENT_INTERFACE, "IsOccurrence"))
        self.assert_error("com.microsoft.Outlook.Error.NoValue", self.get, event, EVENT_INTERFACE,
                          "PlainTextContent")
        self.assert_error("com.microsoft.Outlook.Error.InvalidArgs", self.scripting, APP_PATH, APP_INTERFACE,
                          "FilterCalendarEvents", "(sxs)", "subject", 0, ACCOUNT)

        listed = dict(self.control.call("ListEvents", reply="(a(xa{sv}))"))
        self.assertEqual(listed[occurrence]["master"], series)
        self.control.call("ChangeEvent", "(xa{sv}as)", occurrence, {"content": _variant("Agenda")}, ["master"])
        self.assertEqual(self.get(event, EVENT_INTERFACE, "PlainTextContent"), "Agenda")
        self.assertEqual(self.get(event, EVENT_INTERFACE, "Master"), "/")
        self.control.call("RemoveEvent", "(x)", series)
        self.assertEqual(self.scripting(APP_PATH, APP_INTERFACE, "CalendarEvents"), [event])
        with self.assertRaises(GLib.Error):
            self.get(f"{APP_PATH}/Events/{series}", EVENT_INTERFACE, "Subject")
        self.assert_error("com.microsoft.Outlook.Error.NoSuchEvent", self.control.call, "RemoveEvent", "(x)", series)


if __name__ == "__main__":
    unittest.main()
