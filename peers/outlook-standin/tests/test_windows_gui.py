"""The stand-in as the application sees it: its bus name, and its windows through the accessibility bus."""

import os
import sys
import unittest

from gi.repository import Gio, GLib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi  # noqa: E402
from desktop import Session  # noqa: E402

START = 1700000000
END = START + 3600
FULL = dict(subject="Planning", location="Room 4", start=START, end=END, all_day=1, recurrence=True,
            body="first line\nsecond line")
# Per layout: the window id, the main group's role, then the subject, location, start, end, all-day and
# recurrence identifiers (spelled out again here, so that a wrong entry in the stand-in's table shows).
LATER = ("Subject Text Field", "Location Text Field Cell", "Start Time Picker", "End Time Picker",
         "All Day Event Checkbox", "Recurrence Label")
LAYOUTS = {
    1: ("_NS:99", "panel", ("_NS:182", "_NS:165", "_NS:310", "_NS:281", "_NS:10", "_NS:214")),
    2: ("_NS:199", "split pane", ("_NS:575", "_NS:542") + LATER[2:5] + ("_NS:170",)),
    3: ("_NS:204", "split pane", ("_NS:576", "_NS:542") + LATER[2:5] + ("_NS:170",)),
    4: ("_NS:203", "split pane", ("_NS:574", "_NS:539") + LATER[2:5] + ("_NS:170",)),
    5: ("_NS:196", "split pane", LATER),
    6: ("_NS:191", "split pane", LATER),
    7: ("_NS:198", "split pane", LATER),
    8: ("_NS:202", "split pane", LATER),
    9: ("_NS:206", "split pane", LATER),
    10: ("_NS:214", "split pane", LATER),
}
ALTERNATES = {1: {"_NS:310": "_NS:311", "_NS:281": "_NS:282"},
              5: {"Subject Text Field": "Subject_Text", "Location Text Field Cell": "Location_Text"}}


class StandInTest(unittest.TestCase):
    def setUp(self):
        self.session = Session()
        self.addCleanup(self.session.close)
        self.a11y = atspi.accessibility_bus()

    def windows(self, control):
        application = atspi.application_of(self.a11y, control.pid)
        self.assertIsNotNone(application, "the stand-in is not on the accessibility bus")
        return application.children()

    def test_second_instance_queues_for_the_bus_name(self):
        first = self.session.start()
        second = self.session.start()
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        queue = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "ListQueuedOwners", GLib.Variant("(s)", ("com.microsoft.Outlook",)),
                              GLib.VariantType("(as)"), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
        self.assertEqual(queue, [first.name, second.name])

    def test_every_layout_shows_its_identifiers_and_roles(self):
        control = self.session.start("--window-order", "editor-only")
        for code, (window_id, main_role, field_ids) in LAYOUTS.items():
            with self.subTest(layout=code):
                number = control.open_editor(code, **FULL, edit_series=True)
                window = self.windows(control)[-1]
                self.assertEqual((window.role(), window.ident()), ("frame", window_id))
                ribbon, main = window.children()
                self.assertEqual(ribbon.role(), "page tab list")
                self.assertEqual(main.role(), main_role)
                subject, location, start, end, all_day, recurrence = (main.find(i) for i in field_ids)
                self.assertEqual((subject.role(), subject.text()), ("text", "Planning"))
                self.assertEqual((location.role(), location.text()), ("text", "Room 4"))
                self.assertEqual((start.role(), start.value()), ("date editor", START))
                self.assertEqual((end.role(), end.value()), ("date editor", END))
                self.assertEqual(all_day.role(), "check box")
                self.assertEqual(recurrence.role(), "label")
                body = main.find("Body")
                self.assertEqual(body.text(), "first line\nsecond line")
                control.call("CloseEditor", "(u)", number)

    def test_alternate_identifiers(self):
        control = self.session.start("--window-order", "editor-only")
        for code, alternates in ALTERNATES.items():
            with self.subTest(layout=code):
                control.open_editor(code, **FULL, alternates=True)
                main = self.windows(control)[-1].children()[1]
                for usual, alternate in alternates.items():
                    self.assertIsNone(main.find(usual))
                    self.assertIsNotNone(main.find(alternate))

    def test_fields_left_out_are_not_in_the_window(self):
        control = self.session.start("--window-order", "editor-only")
        control.open_editor(10, subject="Only a subject")
        main = self.windows(control)[0].children()[1]
        self.assertIsNotNone(main.find("Subject Text Field"))
        for ident in LATER[1:] + ("Body",):
            self.assertIsNone(main.find(ident), ident)

    def test_window_order_and_main_identifier(self):
        cases = (((), ["_NS:22", "_NS:214"]),
                 (("--window-order", "editor-first"), ["_NS:214", "_NS:22"]),
                 (("--window-order", "editor-only"), ["_NS:214"]),
                 (("--main-id", "_NS:311"), ["_NS:311", "_NS:214"]),
                 (("--main-id", ""), ["", "_NS:214"]))
        for arguments, identifiers in cases:
            with self.subTest(arguments=arguments):
                control = self.session.start(*arguments)
                control.open_editor(10, subject="Order")
                self.assertEqual([window.ident() for window in self.windows(control)], identifiers)

    def test_fields_arrive_after_the_load_delay(self):
        # Only their arrival is asserted: on a loaded machine the delay may be over before any look.
        control = self.session.start("--window-order", "editor-only")
        number = control.open_editor(2, **FULL, load_delay_ms=400)
        main = self.windows(control)[0].children()[1]
        control.call("WaitLoaded", "(u)", number)
        self.assertEqual(main.find("_NS:575").text(), "Planning")

    def test_fields_arrive_when_told(self):
        control = self.session.start("--window-order", "editor-only")
        number = control.open_editor(5, **FULL, load_delay_ms=3600000)
        main = self.windows(control)[0].children()[1]
        self.assertIsNone(main.find("Subject Text Field"))
        control.call("FinishLoading", "(u)", number)
        control.call("WaitLoaded", "(u)", number)
        self.assertEqual(main.find("Subject Text Field").text(), "Planning")

    def test_a_window_moved_is_at_its_place_once_the_move_answers(self):
        # The window manager places a new window where it finds room, so the second lands elsewhere first.
        control = self.session.start("--window-order", "editor-only")
        numbers = [control.open_editor(10, subject="Twin") for _ in range(2)]
        first, second = (window.extents() for window in self.windows(control))
        self.assertNotEqual(first, second)
        for number in numbers:
            control.call("MoveWindow", "(uii)", number, 140, 90)
        first, second = (window.extents() for window in self.windows(control))
        self.assertEqual(first, second)

    def test_ribbon_forms_with_and_without_the_edit_series_control(self):
        control = self.session.start("--window-order", "editor-only")
        for code in (1, 4):
            for edit_series in (False, True):
                with self.subTest(layout=code, edit_series=edit_series):
                    number = control.open_editor(code, subject="Ribbon", edit_series=edit_series)
                    ribbon = self.windows(control)[-1].children()[0]
                    if code == 1:
                        group = ribbon.find("_NS:117")
                        self.assertIsNotNone(group)
                        self.assertEqual(group.find("_NS:198") is not None, edit_series)
                    else:
                        scroll_area = ribbon.children()[0]
                        self.assertEqual(scroll_area.role(), "scroll pane")
                        groups = scroll_area.children()
                        self.assertEqual([group.role() for group in groups], ["panel"] * 4)
                        buttons = [child for child in groups[3].children() if child.role() == "push button"]
                        self.assertEqual(len(buttons), 1 if edit_series else 0)
                    control.call("CloseEditor", "(u)", number)

    def test_all_day_check_box_states(self):
        control = self.session.start("--window-order", "editor-only")
        for state, expected in ((0, set()), (1, {atspi.STATE_CHECKED}), (2, {atspi.STATE_INDETERMINATE})):
            with self.subTest(state=state):
                number = control.open_editor(6, all_day=state)
                check = self.windows(control)[-1].find("All Day Event Checkbox")
                self.assertEqual(check.states() & {atspi.STATE_CHECKED, atspi.STATE_INDETERMINATE}, expected)
                control.call("CloseEditor", "(u)", number)

    def test_edited_fields_read_anew(self):
        control = self.session.start("--window-order", "editor-only")
        number = control.open_editor(10, subject="Before", start=START)
        window = self.windows(control)[0]
        control.call("SetField", "(usv)", number, "subject", GLib.Variant("s", "After"))
        control.call("SetField", "(usv)", number, "start", GLib.Variant("x", END))
        self.assertEqual(window.find("Subject Text Field").text(), "After")
        self.assertEqual(window.find("Start Time Picker").value(), END)

    def test_caret_and_selection_agree_with_the_accessible_text(self):
        control = self.session.start("--window-order", "editor-only")
        number = control.open_editor(10, body="0123456789" * 20, body_form="body")
        body = self.windows(control)[0].find("Body")
        self.assertIn(atspi.STATE_MULTI_LINE, body.states())
        control.call("SetSelection", "(uii)", number, 100, 140)
        self.assertEqual(body.selection(), (100, 140))
        self.assertTrue(body.set_caret(120))
        self.assertEqual(control.call("GetSelection", "(u)", number, reply="(ii)"), (120, 120))
        self.assertEqual(control.call("GetCaret", "(u)", number, reply="(i)"), 120)

    def test_control_refuses_unknown_editors_and_layouts(self):
        control = self.session.start()
        number = control.open_editor(3, subject="No body")
        cases = ((("GetBody", "(u)", 99), "NoSuchEditor"), (("GetCaret", "(u)", number), "NoBody"),
                 (("OpenEditor", "(ia{sv})", 11, {}), "InvalidArgs"), (("PresentWindow", "(u)", 42), "NoSuchEditor"),
                 (("OpenEditor", "(ia{sv})", 2, {"subjct": GLib.Variant("s", "x")}), "InvalidArgs"),
                 (("OpenEditor", "(ia{sv})", 2, {"body_form": GLib.Variant("s", "html")}), "InvalidArgs"),
                 (("SetField", "(usv)", number, "location", GLib.Variant("s", "x")), "InvalidArgs"))
        for call, error in cases:
            with self.subTest(call=call[0]):
                with self.assertRaises(GLib.Error) as raised:
                    control.call(*call)
                self.assertIn(f"com.microsoft.Outlook.StandIn.Error.{error}", raised.exception.message)

    def test_quit_ends_the_stand_in(self):
        control = self.session.start()
        control.call("Quit")
        process = next(process for process in self.session.processes if process.pid == control.pid)
        self.assertEqual(process.wait(timeout=60), 0)


if __name__ == "__main__":
    unittest.main()
