"""A create under way as the user meets it, with the popup under the tray item and as a window of its own.
The meeting-service stand-in holds its answer to the create until the test lets it go, and the stand-in
Outlook the fields of the event it opens for "Schedule Meeting"; meanwhile the user shows the popup again
with another editor in front, opens the preferences or the about window, closes the event, or opens a
second editor of the event's title at its place. The invitation goes into the event the meeting was made
for, or nowhere once that is gone; the popup shows the create under way, progress mark on and the button
as the click left it, until the create has ended."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pyatspi  # noqa: E402

import harness  # noqa: E402
from harness import GuiTestCase  # noqa: E402
from harness.app import create_button  # noqa: E402
from harness.outlook import DAY_S, StandInOutlook  # noqa: E402
from harness.popup import TrayPopup, WindowPopup  # noqa: E402
from harness.scripting import answer  # noqa: E402
from harness.windows import activate  # noqa: E402

ADD = "Add Meeting"
SCHEDULE = "Schedule Meeting"
HAS_MEETING = "This meeting already has a Palvo session."
# The progress indicator's accessible name, which the toolkit gives it.
SPINNER = "Spinner"
MEETINGS_PATH = "/PLV/rest/v2/meetings"
# The windows the program opens besides the popup, by the entries of the tray's menu and the popup's own.
PREFERENCES = ("Preferences…", "Preferences…")
ABOUT = ("About Palvo Scheduler", "About")
# Where both twins go: one place, so that only their order tells their X windows apart.
TWIN_PLACE = (140, 90)
# What the program logs at each read of the new-event waits: the window was found, its fields are awaited.
CONTENT_WAIT_LINE = "Wait until event window UI has finished loading"
# What the preferences say once signed out, and what the program logs when a create ends for a user who left.
SIGNED_OUT = "Please sign in to schedule a meeting."
USER_LEFT_LINE = "Signed out while the meeting was being made: its invitation is not pasted"
SIGN_IN_LINE = "Start OAuth with"


def iso(seconds):
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(seconds))


class CreateUnderWayTest(GuiTestCase):
    def start(self, session, tray):
        """Starts the program and signs in; the popup shown."""
        session.environment["PALVO_LOG_STDERR"] = "1"
        self.session, self.service = session, session.service
        self.outlook = StandInOutlook(session)
        self.app = session.start_app()
        self.popup = TrayPopup(self.app) if tray else WindowPopup(self.app, session.app_process.pid)
        self.popup.open()
        self.app.click(self.app.button("Sign In"))
        self.app.wait_for(lambda: create_button(self.app) is not None, what="the signed-in view")
        # Another editor, open throughout: nothing may go into it.
        self.bravo = self.outlook.open_editor("Bravo")

    def creates(self):
        return [record for record in self.service.log() if record["method"] == "POST"
                and record["path"] == MEETINGS_PATH]

    def click_held(self, title):
        """Shows the popup again, then clicks the button of that title while the service holds its answer;
        returns once the create has reached the service."""
        self.popup.show_again()
        # Offered once the view has refreshed itself (the last create left it disabled, or another title).
        button = self.app.wait_for(lambda: self.enabled(self.app.find(pyatspi.ROLE_TOGGLE_BUTTON, title)),
                                   what=f"{title} offered")
        status, _ = self.service.control("POST", "/_standin/fail",
                                         {"method": "POST", "path": MEETINGS_PATH, "preset": "hold"})
        self.assertEqual(status, 200)
        before = len(self.creates())
        self.app.click(button)
        self.app.wait_for(lambda: len(self.creates()) > before, what="the create at the service")

    def release(self):
        self.assertEqual(self.service.control("POST", "/_standin/release"), (200, {"released": 1}))

    @staticmethod
    def enabled(button):
        return button if button is not None and button.getState().contains(pyatspi.STATE_ENABLED) else None

    def button(self):
        return self.app.wait_for(lambda: create_button(self.app), what="the create button")

    def assert_under_way(self, title):
        """The popup shows the create under way: the progress mark on, the button as the click left it."""
        button = self.button()
        self.assertEqual(button.name, title)
        self.assertTrue(button.getState().contains(pyatspi.STATE_CHECKED), "the progress mark went off")
        self.assertIsNotNone(self.app.find(pyatspi.ROLE_ANIMATION, SPINNER), "the spinner went")

    def assert_ended(self, event, others):
        """Waits until the create has ended, its invitation in the event, or nowhere once the event is gone;
        nothing in the others. Then closes the editors the row opened."""
        gone = event not in self.outlook.editors()
        if not gone:
            self.app.wait_for(lambda: self.outlook.invitation(event), what="the invitation in the event")
        self.app.wait_for(lambda: not self.button().getState().contains(pyatspi.STATE_CHECKED),
                          what="the progress mark to go off")
        if not gone:
            self.assertEqual(self.outlook.body(event).count("/join/"), 1)
            self.app.label(HAS_MEETING)
        for other in others:
            self.assertEqual(self.outlook.body(other), "Agenda")
        # A paste that could not be made is not reported.
        self.assertEqual([window.name for window in self.app.root if window is not None
                          and window.getRole() == pyatspi.ROLE_ALERT
                          and window.getState().contains(pyatspi.STATE_SHOWING)], [])
        # Closed while it has the focus, an editor would hand that to the window manager's pick, the
        # program's window when the row activated it last: its view would refresh then, on its own time,
        # while the next row sets up. Bravo takes it first.
        self.outlook.present(self.bravo)
        for editor in [event] + others:
            if editor != self.bravo and editor in self.outlook.editors():
                self.outlook.close(editor)

    def assert_meeting_for(self, subject, start):
        meeting = self.creates()[-1]["body"]
        self.assertEqual((meeting["subject"], meeting["scheduledStartTime"]), (subject, iso(start)))

    # What the user does while a create is under way: each takes the event and the other editors it must
    # leave alone, to which it adds those it opens.
    def another_editor_in_front(self, _event, _others):
        self.outlook.present(self.bravo)
        self.popup.show_again()

    def twin_in_front(self, event, others, title):
        others.append(self.outlook.open_editor(title))
        self.outlook.move(others[-1], *TWIN_PLACE)
        self.outlook.move(event, *TWIN_PLACE)
        self.outlook.present(others[-1])

    def older_twin_in_front(self, _event, others):
        self.outlook.present(others[-1])
        self.popup.show_again()

    def close(self, event, _others):
        self.outlook.close(event)

    def add_meeting_rows(self):
        """Add Meeting on an open event, the user busy while the create is out."""
        # (name, whether the event is the newer of two editors of one title at one place, action)
        rows = (
            ("another editor in front, the popup shown again", False, self.another_editor_in_front),
            ("the preferences opened", False, lambda *_: self.popup.choose(PREFERENCES)),
            ("the about window opened", False, lambda *_: self.popup.choose(ABOUT)),
            ("a second editor of its title at its place, in front", False,
             lambda event, others: self.twin_in_front(event, others, subject)),
            ("the event closed", False, self.close),
            ("the newer of two editors of one title at one place; the older in front, the popup shown again",
             True, self.older_twin_in_front),
        )
        for number, (name, twins, action) in enumerate(rows, start=1):
            with self.row(name):
                start = (int(time.time()) // 3600 + 1 + number) * 3600 + DAY_S
                subject = f"Alpha {number}"
                others = [self.bravo]
                if twins:
                    others.append(self.outlook.open_editor(subject, start=start - DAY_S))
                    self.outlook.move(others[-1], *TWIN_PLACE)
                event = self.outlook.open_editor(subject, start=start)
                if twins:
                    self.outlook.move(event, *TWIN_PLACE)
                self.outlook.present(event)
                self.click_held(ADD)
                action(event, others)
                self.assert_under_way(ADD)
                self.shot(f"{name}: the create out")
                # A click now is ignored: the service sees one create.
                self.app.click(self.button())
                self.release()
                self.assert_ended(event, others)
                self.shot(f"{name}: ended")
                self.assert_meeting_for(subject, start)
                self.assertEqual(len(self.creates()), number)

    def schedule_meeting_rows(self):
        """Schedule Meeting with another application in front, the user busy while the create is out and,
        once the waits have found the new event, while Outlook fills it in."""
        self.session.start_other_window()
        self.outlook.hold_new_events(True)
        rows = (
            ("another editor in front, the popup shown again", self.another_editor_in_front),
            ("the preferences opened", lambda *_: self.popup.choose(PREFERENCES)),
            ("the about window opened", lambda *_: self.popup.choose(ABOUT)),
            ("a second editor of its title at its place, in front",
             lambda event, others: self.twin_in_front(event, others, "")),
            ("the new event closed", self.close),
        )
        for number, (name, action) in enumerate(rows, start=1):
            with self.row(name):
                others = [self.bravo]
                activate("Other App")
                listed = self.outlook.editors()
                self.click_held(SCHEDULE)
                self.another_editor_in_front(None, others)
                self.assert_under_way(SCHEDULE)
                reads = self.session.app_output().count(CONTENT_WAIT_LINE)
                self.release()
                # Until the waits have found the new event's window only one in front counts: one brought in
                # front meanwhile has them end without it.
                self.app.wait_for(lambda: self.session.app_output().count(CONTENT_WAIT_LINE) > reads,
                                  what="the waits to find the new event")
                event = self.app.wait_for(lambda: [e for e in self.outlook.editors() if e not in listed],
                                          what="the new event")[0]
                action(event, others)
                self.assert_under_way(SCHEDULE)
                self.shot(f"{name}: waiting for the new event")
                if event in self.outlook.editors():
                    self.outlook.finish_loading(event)
                self.assert_ended(event, others)
                self.shot(f"{name}: ended")
                self.assertEqual(len(self.creates()), number)

    def sign_out_rows(self):
        """The user signs out in the preferences while the create is out: the create ends there. Nothing
        signs in by itself, nothing is pasted and no new event opened, and the popup keeps the start view;
        the meeting stays on the service."""
        self.session.start_other_window()
        for number, title in enumerate((ADD, SCHEDULE), start=1):
            with self.row(title):
                others = [self.bravo]
                if title == ADD:
                    start = (int(time.time()) // 3600 + 1 + number) * 3600 + DAY_S
                    others.append(self.outlook.open_editor(f"Alpha {number}", start=start))
                    self.outlook.present(others[-1])
                else:
                    activate("Other App")
                listed = self.outlook.editors()
                self.click_held(title)
                self.popup.choose(PREFERENCES)
                self.app.click(self.app.button("Sign Out"))
                self.app.label(SIGNED_OUT)
                logged = len(self.session.app_output())
                self.release()
                # Ended for the user who left; or, as it went before, a sign-in of its own on the way to a paste.
                self.app.wait_for(lambda: any(line in self.session.app_output()[logged:]
                                              for line in (USER_LEFT_LINE, SIGN_IN_LINE)),
                                  what="the create to end")
                self.popup.show_again()
                self.app.button("Sign In")
                self.assertNotEqual(answer("GetPopoverState"), "('SignedIn',)")
                self.shot(f"{title}: signed out during the create")
                self.assertNotIn(SIGN_IN_LINE, self.session.app_output()[logged:])
                self.assertIsNone(create_button(self.app))
                self.app.label(SIGNED_OUT)
                self.assertEqual(self.outlook.editors(), listed)
                for other in others:
                    self.assertEqual(self.outlook.body(other), "Agenda")
                self.assertEqual(len(self.creates()), number)
                if len(others) > 1:
                    self.outlook.close(others[-1])
                # Signed in again for the next row, through the preferences, which then close.
                self.app.click(self.app.wait_for(self.preferences_sign_in, what="Sign In"))
                self.app.wait_for(lambda: create_button(self.app) is not None, what="the signed-in view")

    def preferences_sign_in(self):
        """The preferences' Sign In button: the start view has one of that name too."""
        return pyatspi.findDescendant(self.app.window("Preferences"), lambda node: node is not None
                                      and node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == "Sign In")

    def run_rows(self, rows, tray):
        with self.session(outlook=True, tray=tray) as session:
            self.start(session, tray)
            rows()

    def test_add_meeting_in_the_tray(self):
        self.run_rows(self.add_meeting_rows, tray=True)

    def test_add_meeting_in_a_window_of_its_own(self):
        self.run_rows(self.add_meeting_rows, tray=False)

    def test_schedule_meeting_in_the_tray(self):
        self.run_rows(self.schedule_meeting_rows, tray=True)

    def test_schedule_meeting_in_a_window_of_its_own(self):
        self.run_rows(self.schedule_meeting_rows, tray=False)

    def test_sign_out_in_the_tray(self):
        self.run_rows(self.sign_out_rows, tray=True)

    def test_sign_out_in_a_window_of_its_own(self):
        self.run_rows(self.sign_out_rows, tray=False)


if __name__ == "__main__":
    harness.main()
