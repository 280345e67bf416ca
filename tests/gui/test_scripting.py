"""The program's scripting commands as a script calls them, with gdbus on the program's own bus name: the
popup's state and the create button while the popup is closed, shows the start view, the sign-in view or
the signed-in view; the sign-in click; the preferences; a create click on an event in the past,
answered only once its alert is dismissed, while the alert's loop answers other calls; and a create click
while the alert of a failed create is open, which creates nothing."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import pyatspi  # noqa: E402
from harness import GuiTestCase, Tray  # noqa: E402
from harness.app import create_button  # noqa: E402
from harness.outlook import StandInOutlook  # noqa: E402
from harness.scripting import CALL_TIMEOUT_S, answer, reply, scripted  # noqa: E402
from harness.session import (APPLICATION_NAME, SCRIPTING_INTERFACE, SCRIPTING_PATH, STANDIN_INTERFACE,  # noqa: E402
                             STANDIN_PATH)

from gi.repository import Gio, GLib  # noqa: E402

TITLE = "Palvo Scheduler"
PAST_EVENT_ALERT = "Oops \u2013 This meeting is scheduled in the past."
# The alert of a create the service answered with a server error.
FAILED_CREATE_ALERT = "Unable to connect to Palvo."


def readers():
    """(state, create button title, create button enabled) as the commands answer them."""
    return (answer("GetPopoverState"), answer("GetCreateMeetingButtonText"),
            answer("IsCreateMeetingButtonEnabled"))


class ScriptingTest(GuiTestCase):
    def start(self, session):
        app = session.start_app()
        tray = Tray()
        item = tray.wait_item()
        # The commands are served once the launch has ended, which the tray item does not say.
        app.wait_for(lambda: subprocess.run(["gdbus", "introspect", "--session", "--dest", APPLICATION_NAME,
                                             "--object-path", SCRIPTING_PATH], capture_output=True, text=True,
                                            check=False).stdout.count(SCRIPTING_INTERFACE) > 0,
                     what="the scripting object")
        return app, tray, item

    def test_states_button_and_clicks_from_start_view_to_signed_in(self):
        with self.session() as session:
            app, tray, item = self.start(session)
            self.assertEqual(readers(), ("('Hidden',)", "('Hidden',)", "(false,)"))

            tray.click(item, "Open Palvo Scheduler")
            app.button("Sign In")
            self.shot("start view")
            self.assertEqual(readers(), ("('SignedOut',)", "('Hidden',)", "(false,)"))

            self.assertEqual(answer("ClickSignInButton"), "()")
            button = app.wait_for(lambda: create_button(app), what="the signed-in view")
            self.shot("signed in by the sign-in click")
            self.assertEqual(readers(), ("('SignedIn',)", f"('{button.name}',)", "(true,)"))

            self.assertEqual(answer("OpenPreferences"), "()")
            app.window("Preferences")
            self.shot("preferences")

            tray.click(item, "Quit")
            self.assertEqual(session.wait_app_exit(), 0, session.app_output())

    def test_sign_in_view_is_oauth(self):
        # The browser shows the sign-in form and the user leaves it there: the sign-in view stays.
        with self.session(browser_scenario="give-up") as session:
            app, tray, item = self.start(session)
            tray.click(item, "Open Palvo Scheduler")
            app.button("Sign In")
            self.assertEqual(answer("ClickSignInButton"), "()")
            app.button("Open Browser Again")
            self.shot("sign-in view")
            self.assertEqual(answer("GetPopoverState"), "('OAuth',)")
            self.assertEqual(answer("GetCreateMeetingButtonText"), "('Hidden',)")
            app.click(app.button("Cancel"))
            app.button("Sign In")
            self.assertEqual(answer("GetPopoverState"), "('SignedOut',)")

    def test_create_click_is_answered_once_its_alert_is_dismissed(self):
        with self.session(outlook=True) as session:
            bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
            start = int(time.time()) // 3600 * 3600 - 3 * 3600
            fields = {"subject": GLib.Variant("s", "Yesterday's review"), "start": GLib.Variant("x", start),
                      "end": GLib.Variant("x", start + 3600), "body": GLib.Variant("s", "Agenda")}
            editor = bus.call_sync(session.standin_name, STANDIN_PATH, STANDIN_INTERFACE, "OpenEditor",
                                   GLib.Variant("(ia{sv})", (1, fields)), None, Gio.DBusCallFlags.NONE,
                                   CALL_TIMEOUT_S * 1000, None).unpack()[0]
            bus.call_sync(session.standin_name, STANDIN_PATH, STANDIN_INTERFACE, "WaitLoaded",
                          GLib.Variant("(u)", (editor,)), None, Gio.DBusCallFlags.NONE, CALL_TIMEOUT_S * 1000, None)

            app, tray, item = self.start(session)
            tray.click(item, "Open Palvo Scheduler")
            app.click(app.button("Sign In"))
            app.wait_for(lambda: create_button(app), what="the signed-in view")

            click = scripted("ClickCreateMeetingButton")
            alert = app.alert(PAST_EVENT_ALERT)
            self.shot("past event alert")
            # The alert is open: its loop answers other calls, the click is still unanswered.
            self.assertEqual(answer("GetPopoverState"), "('SignedIn',)")
            self.assertIsNone(click.poll())
            alert.press("OK")
            self.assertEqual(reply(click), "()")

            tray.click(item, "Quit")
            self.assertEqual(session.wait_app_exit(), 0, session.app_output())

    def test_a_click_while_the_alert_of_a_failed_create_is_open_creates_nothing(self):
        with self.session(outlook=True) as session:
            outlook = StandInOutlook(session)
            editor = outlook.open_editor("Review")
            # Two, so that a second create would fail with an alert of its own too.
            failure = {"method": "POST", "path": "/PLV/rest/v2/meetings", "preset": "server-error", "count": 2}
            self.assertEqual(session.service.control("POST", "/_standin/fail", failure)[0], 200)
            app, tray, item = self.start(session)
            tray.click(item, "Open Palvo Scheduler")
            app.click(app.button("Sign In"))
            app.wait_for(lambda: create_button(app), what="the signed-in view")
            outlook.present(editor)

            # The click is answered once the request is out; the service's answer brings the alert.
            self.assertEqual(answer("ClickCreateMeetingButton"), "()")
            alert = app.alert(FAILED_CREATE_ALERT)
            self.shot("failed create alert")
            # The alert's loop serves the next click, which starts nothing: no create under way.
            self.assertEqual(answer("ClickCreateMeetingButton"), "()")
            self.assertFalse(create_button(app).getState().contains(pyatspi.STATE_CHECKED))
            alert.press("OK")
            self.assertEqual(answer("GetPopoverState"), "('SignedIn',)")
            self.assertIsNone(app.find_alert(FAILED_CREATE_ALERT))
            self.assertEqual(len([record for record in session.service.log() if record["method"] == "POST"
                                  and record["path"] == "/PLV/rest/v2/meetings"]), 1)
            self.assertIsNone(outlook.invitation(editor))

            tray.click(item, "Quit")
            self.assertEqual(session.wait_app_exit(), 0, session.app_output())


if __name__ == "__main__":
    harness.main()
