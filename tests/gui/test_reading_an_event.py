"""Reading the Outlook event never brings it in front of the program's window: the view reads the event
Outlook shows in front each time it shows (signed in, shown again, its window activated, after a create),
and the program's window stays the active one, in front of the event. Only the paste brings the event in
front, as it must to paste into it. With the popup under the tray item and as a window of its own."""

import collections
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pyatspi  # noqa: E402

import harness  # noqa: E402
from harness import GuiTestCase  # noqa: E402
from harness.app import create_button  # noqa: E402
from harness.outlook import StandInOutlook  # noqa: E402
from harness.popup import TITLE, TrayPopup, WindowPopup  # noqa: E402
from harness.windows import activate, active_window, shown_window, stacking  # noqa: E402

EVENT = "Weekly sync"
ADD = "Add Meeting"
HAS_MEETING = "This meeting already has a Palvo session."
# What the program logs once a read has taken the event's body, after it has focused the body or not.
BODY_READ_LINE = "Successful for Body"
# Outlook's main window, which is moved to learn that the window manager has handled what Outlook asked
# of it before.
MAIN_WINDOW = 0

# The event's and the program's windows as the window manager has them: their places in its stacking,
# bottom first, their X ids, and the active window's.
Desktop = collections.namedtuple("Desktop", "event_at program_at active event program")


class ReadingAnEventTest(GuiTestCase):
    def start(self, session, tray):
        """The event open in front of Outlook's main window, the program started, its popup shown with the
        start view."""
        session.environment["PALVO_LOG_STDERR"] = "1"
        self.session, self.tray, self.moves = session, tray, 0
        self.outlook = StandInOutlook(session)
        self.event = self.outlook.open_editor(EVENT)
        self.app = session.start_app()
        self.popup = TrayPopup(self.app) if tray else WindowPopup(self.app, session.app_process.pid)
        self.popup.open()
        # The user clicks in it: the popup under the tray item is not given the focus when it opens.
        activate(TITLE, session.app_process.pid)

    def reads(self):
        return self.session.app_output().count(BODY_READ_LINE)

    def outlook_requests_handled(self):
        """Returns once the window manager has handled every request Outlook made so far, a window it
        presented while the program read among them: Outlook moves its main window, a request that reaches
        the window manager after them, and answers once the window manager has put it there."""
        self.moves += 1
        self.outlook.move(MAIN_WINDOW, 20 + self.moves, 20)

    def desktop(self):
        event, program = shown_window(EVENT), shown_window(TITLE, self.session.app_process.pid)
        windows = stacking()
        return Desktop(windows.index(event), windows.index(program), active_window(), event, program)

    def event_active(self):
        """The desktop once the event's window is the active one, else None."""
        desktop = self.desktop()
        return desktop if desktop.active == desktop.event else None

    def read_behind(self, action, before=lambda: None):
        """Runs before, then the action, which has the program read the event. The event is then behind the
        program's window, and the read has given the focus to no window: the program's window is the active
        one when it was, or when the action activated it (a window of its own); else the active one is as
        it was. The popup under the tray item, opened again, does not take the focus itself."""
        before()
        reads, active_before = self.reads(), active_window()
        program_was_active = active_before == self.desktop().program
        action()
        self.app.wait_for(lambda: self.reads() > reads, what="a read of the event")
        self.outlook_requests_handled()
        desktop = self.desktop()
        if program_was_active or not self.tray:
            self.assertEqual(desktop.active, desktop.program, "the program's window is no longer the active one")
        else:
            self.assertEqual(desktop.active, active_before, "the read moved the focus")
        self.assertLess(desktop.event_at, desktop.program_at, "the event came in front of the program's window")

    def sign_in(self):
        self.app.click(self.app.button("Sign In"))
        self.app.wait_for(lambda: create_button(self.app) is not None, what="the signed-in view")

    def work_in_the_event(self):
        self.outlook.present(self.event)

    def add_meeting(self):
        """Add Meeting: the paste brings the event in front, active, with the invitation in it."""
        button = self.app.wait_for(lambda: self.app.find(pyatspi.ROLE_TOGGLE_BUTTON, ADD), what=ADD)
        self.app.click(button)
        self.app.wait_for(lambda: self.outlook.invitation(self.event), what="the invitation in the event")
        desktop = self.app.wait_for(self.event_active, what="the event's window to be active")
        # The popup under the tray item is kept above every window.
        if not self.tray:
            self.assertGreater(desktop.event_at, desktop.program_at,
                               "the paste left the event behind the program's window")
        self.app.label(HAS_MEETING)

    def run_rows(self, tray):
        shown_again = "the popup shown again" if tray else "the program's window activated"
        again = lambda: self.read_behind(self.popup.show_again, self.work_in_the_event)  # noqa: E731
        rows = (
            ("the signed-in view shown", lambda: self.read_behind(self.sign_in)),
            (shown_again, again),
            ("Add Meeting", self.add_meeting),
            (f"{shown_again} after the create", again),
        )
        with self.session(outlook=True, tray=tray) as session:
            self.start(session, tray)
            for name, row in rows:
                with self.row(name):
                    row()
                    self.shot(name)

    def test_in_the_tray(self):
        self.run_rows(tray=True)

    def test_in_a_window_of_its_own(self):
        self.run_rows(tray=False)


if __name__ == "__main__":
    harness.main()
