"""Keys and pastes reach the stand-in as XTest sends them, as the application does."""

import os
import sys
import unittest

os.environ["GDK_BACKEND"] = "x11"
import gi  # noqa: E402

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi  # noqa: E402
import xlib  # noqa: E402
from desktop import Session  # noqa: E402

RTF = Gdk.Atom.intern("text/rtf", False)
# ", café" and a line break, as an RTF writer puts it.
PASTED_RTF = rb"{\rtf1\ansi\ansicpg1252{\fonttbl\f0\fswiss Helvetica;}\f0 , caf\u233?\par}"
PASTED_TEXT = ", caf\u00e9\n"
NEW_EVENT_KEYS = (("Control_L", "2"), ("Control_L", "t"), ("Control_L", "n"), ("Control_L", "Shift_L", "i"))


class RtfClipboard:
    """This process as the CLIPBOARD's owner, offering RTF only."""

    def __init__(self, rtf):
        self._rtf = rtf
        self._widget = Gtk.Invisible()
        self._widget.realize()
        Gtk.selection_add_target(self._widget, Gdk.SELECTION_CLIPBOARD, RTF, 0)
        self._widget.connect("selection-get", self._answer)
        if not Gtk.selection_owner_set(self._widget, Gdk.SELECTION_CLIPBOARD, Gdk.CURRENT_TIME):
            raise RuntimeError("the clipboard could not be taken")

    def _answer(self, _widget, selection, _info, _time):
        selection.set(RTF, 8, self._rtf)


class KeysAndPasteTest(unittest.TestCase):
    def setUp(self):
        self.session = Session()
        self.addCleanup(self.session.close)
        self.display = xlib.Display()
        self.addCleanup(self.display.close)
        self.a11y = atspi.accessibility_bus()

    def body_element(self, control):
        """The editor's body as the application finds it: the element "Body", else the web area, else the
        text in the layout area."""
        window = atspi.application_of(self.a11y, control.pid).children()[-1]
        layout_area = _first_with_role(window, "canvas")
        return (window.find("Body") or _first_with_role(window, "document web")
                or _first_with_role(layout_area, "text"))

    def paste_into(self, control, number, rtf=PASTED_RTF, pastes=1):
        control.call("PresentWindow", "(u)", number)
        self.assertTrue(self.body_element(control).grab_focus())
        owner = RtfClipboard(rtf) if rtf is not None else None
        self.display.press("Control_L", "v")
        text = control.call_in_loop("WaitForPastes", "(uu)", number, pastes, reply="(s)")
        del owner
        return text

    def test_pastes_rtf_at_the_caret_of_each_body_form(self):
        # (form, caret set before, body after); a web body pastes at its own insertion point, 0 at first.
        cases = (("body", 5, "Hello, caf\u00e9\n world"),
                 ("layout", 11, "Hello world, caf\u00e9\n"),
                 ("web", None, ", caf\u00e9\nHello world"),
                 ("web-group", 6, "Hello , caf\u00e9\nworld"))
        control = self.session.start("--window-order", "editor-only")
        for form, caret, expected in cases:
            with self.subTest(form=form):
                number = control.open_editor(10, subject="Paste", body="Hello world", body_form=form)
                if caret is not None:
                    control.call("SetCaret", "(ui)", number, caret)
                self.assertEqual(self.paste_into(control, number), expected)
                self.assertEqual(control.call("GetBody", "(u)", number, reply="(s)"), expected)
                self.assertEqual(control.call("GetCaret", "(u)", number, reply="(i)"),
                                 (caret or 0) + len(PASTED_TEXT))
                control.call("CloseEditor", "(u)", number)

    def test_a_paste_replaces_the_selection(self):
        control = self.session.start("--window-order", "editor-only")
        number = control.open_editor(2, subject="Paste", body="Hello world", body_form="body")
        control.call("SetSelection", "(uii)", number, 0, 5)
        control.call("ClearKeyLog")
        self.assertEqual(self.paste_into(control, number), ", caf\u00e9\n world")
        self.assertEqual(control.call("KeyLog", "(u)", 4, reply="(as)"),
                         ["press Control_L none", "press v control", "release v control", "release Control_L control"])

    def test_a_clipboard_without_rtf_pastes_nothing(self):
        control = self.session.start("--window-order", "editor-only")
        number = control.open_editor(10, subject="Paste", body="Hello", body_form="body")
        Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_text("plain only", -1)
        self.assertEqual(self.paste_into(control, number, rtf=None), "Hello")

    def test_clipboard_targets_are_those_the_owner_offers(self):
        control = self.session.start()
        owner = RtfClipboard(PASTED_RTF)
        targets = control.call_in_loop("ClipboardTargets", "()", reply="(as)")
        self.assertIn("text/rtf", targets)
        self.assertNotIn("UTF8_STRING", targets)
        del owner

    def test_the_four_shortcuts_in_order_open_a_new_event(self):
        control = self.session.start("--layout", "7")
        control.call("PresentWindow", "(u)", 0)
        for keys in NEW_EVENT_KEYS:
            self.display.press(*keys)
        log = control.call("KeyLog", "(u)", 18, reply="(as)")
        self.assertEqual(log[-6:], ["press Control_L none", "press Shift_L control", "press I control+shift",
                                    "release I control+shift", "release Shift_L control+shift",
                                    "release Control_L control"])
        editors = control.call("ListEditors", reply="(a(uib))")
        self.assertEqual([(number, layout) for number, layout, _ in editors], [(1, 7)])
        window = atspi.application_of(self.a11y, control.pid).children()[-1]
        self.assertEqual(window.ident(), "_NS:198")
        for ident in ("Subject Text Field", "Start Time Picker", "End Time Picker", "Body"):
            self.assertIsNotNone(window.find(ident), ident)

    def test_a_new_events_fields_come_when_told_once_held(self):
        control = self.session.start()
        control.call("SetNewEventLoadDelay", "(u)", 3600 * 1000)
        control.call("PresentWindow", "(u)", 0)
        for keys in NEW_EVENT_KEYS:
            self.display.press(*keys)
        control.call("KeyLog", "(u)", 18, reply="(as)")
        self.assertEqual(control.call("ListEditors", reply="(a(uib))"), [(1, 10, False)])
        control.call("FinishLoading", "(u)", 1)
        self.assertEqual(control.call("ListEditors", reply="(a(uib))"), [(1, 10, True)])

    def test_shortcuts_out_of_order_open_nothing(self):
        control = self.session.start()
        control.call("PresentWindow", "(u)", 0)
        for keys in (NEW_EVENT_KEYS[0], NEW_EVENT_KEYS[2], NEW_EVENT_KEYS[1], NEW_EVENT_KEYS[3]):
            self.display.press(*keys)
        self.assertEqual(len(control.call("KeyLog", "(u)", 18, reply="(as)")), 18)
        self.assertEqual(control.call("ListEditors", reply="(a(uib))"), [])

    def test_windows_carry_the_outlook_window_class(self):
        control = self.session.start()
        control.open_editor(1, subject="Class")
        control.call("PresentWindow", "(u)", 1)
        classes = [window_class for window_class, _, _ in self.display.windows() if window_class[1] != "Openbox"]
        self.assertEqual(classes, [("com.microsoft.Outlook", "Microsoft Outlook")] * 2)


def _first_with_role(element, role):
    for child in element.children():
        if child.role() == role:
            return child
        found = _first_with_role(child, role)
        if found is not None:
            return found
    return None


if __name__ == "__main__":
    unittest.main()
