"""The harness's faults: a program that stops answering is ended with a screenshot and its output in the
log, and a locked keyring fails the session's set-up at once instead of hanging on a prompt."""

import io
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import GuiTestCase, SessionError, Tray  # noqa: E402


class FixtureFaultsTest(GuiTestCase):
    def test_hanging_program_is_killed_with_screenshot_and_output(self):
        log = io.StringIO()
        with self.assertRaises(TimeoutError), self.session(log=log) as session:
            app = session.start_app("--hang-on-open")
            tray = Tray()
            tray.click(tray.wait_item(), "Open")
            app.window("Fixture Popup", timeout_s=5)
        self.assertIn("01-failure.png", os.listdir(self.shots.folder))
        self.assertIsNotNone(session.app_process.poll())
        self.assertIn("screenshot at the failure", log.getvalue())
        self.assertIn("started\n", log.getvalue())

    def test_locked_keyring_fails_the_set_up(self):
        with self.assertRaisesRegex(SessionError, "the login keyring is locked"):
            with self.session(keyring_password=""):
                self.fail("a session with a locked keyring started")


if __name__ == "__main__":
    harness.main()
