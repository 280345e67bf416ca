"""The program's windows destroyed by another X client (xdotool windowclose: XDestroyWindow), then used
again: each is forgotten and made again at its next use, showing what holds now, with no widget of the
destroyed one written to and no warning or critical of the toolkit (the program runs with criticals
fatal). In the tray: the About window (shown, and while its update alert is open), the update alert, the
Preferences window (shown, and hidden after its Sign In), the popup (shown with the start view, shown and
hidden with the signed-in view), and the popup while the sign-in page is in the browser, which gives that
sign-in up; without a tray host, the window of its own, which a second start brings back, with the start
view, the sign-in view and the signed-in view."""

import os
import re
import subprocess
import sys

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import GuiTestCase, Tray  # noqa: E402
from harness.app import create_button  # noqa: E402

TITLE = "Palvo Scheduler"
ABOUT = "About Palvo Scheduler"
PREFERENCES = "Preferences"
UPDATE_ALERT = "Palvo Scheduler is updated through your system's package manager."
CHECK_FOR_UPDATES = "Check for Updates\u2026"
SIGNED_OUT_LINE = "Please sign in to schedule a meeting."
# The stand-in's user, as the sign-in scenario signs in.
SIGNED_IN_LINE = "You're signed in as user@example.com."
# What the toolkit writes when it warns or fails an assertion.
TOOLKIT_COMPLAINT = re.compile(r"-(WARNING|CRITICAL) \*\*")
# The program's log line for a window another program destroyed, with its title.
NOTICE = re.compile(r'The window "(.*)" was destroyed by another program')


def descendant(window, role, name):
    """The showing accessible of that role and name inside window, or None."""
    return pyatspi.findDescendant(window, lambda node: node is not None and node.getRole() == role
                                  and node.name == name and node.getState().contains(pyatspi.STATE_SHOWING))


def showing(app, title):
    """Whether a window or an alert of that title shows."""
    return app.find(pyatspi.ROLE_FRAME, title) is not None or app.find_alert(title) is not None


def label_starting(window, prefix):
    """The text of the first label inside window that starts with prefix, or None."""
    found = pyatspi.findDescendant(window, lambda node: node is not None and node.getRole() == pyatspi.ROLE_LABEL
                                   and node.name.startswith(prefix))
    return found.name if found is not None else None


class DestroyedWindowsTest(GuiTestCase):
    def start(self, session, scenario=None):
        """Starts the program with criticals fatal and its log lines on standard error."""
        session.environment.update(PALVO_LOG_STDERR="1", G_DEBUG="fatal-criticals")
        if scenario is not None:
            session.environment["PALVO_BROWSER_SCENARIO"] = scenario
        self.destroyed = []  # the titles of the windows destroyed, in order
        return session.start_app()

    def wait(self, session, app, predicate, what):
        """predicate()'s first truthy answer; fails at once, with the program's output, when it ended."""
        ended = []

        def check():
            if session.app_process.poll() is not None:
                ended.append(session.app_process.returncode)
                return True
            return predicate()

        result = app.wait_for(check, what=what)
        if ended:
            self.fail(f"the program ended with status {ended[0]} while waiting for {what}:\n{session.app_output()}")
        return result

    def destroy(self, session, app, title):
        """Destroys the program's window of that title from another client and waits until the program has
        taken it down: its notice in the log, or, for a window that showed, its going from the screen."""
        showed = showing(app, title)
        app.destroy_window(title)
        self.destroyed.append(title)

        def taken_down():
            return len(NOTICE.findall(session.app_output())) == len(self.destroyed) or (
                showed and not showing(app, title))

        self.wait(session, app, taken_down, f"the destroy of {title!r}")

    def window(self, session, app, title):
        return self.wait(session, app, lambda: app.find(pyatspi.ROLE_FRAME, title), f"the window {title!r}")

    def control(self, session, app, window, role, name):
        return self.wait(session, app, lambda: descendant(window, role, name), f"{name!r} in {window.name!r}")

    def open_preferences(self, session, app, tray, item, line, button):
        """Opens the Preferences window from the tray; it, once it shows the signed-in line and the button."""
        tray.click(item, "Preferences\u2026")
        preferences = self.window(session, app, PREFERENCES)
        self.control(session, app, preferences, pyatspi.ROLE_LABEL, line)
        self.control(session, app, preferences, pyatspi.ROLE_PUSH_BUTTON, button)
        return preferences

    def signed_in_view(self, session, app, popup):
        """The popup's create button, once the signed-in view shows, enabled and titled as no Outlook event
        is open."""
        button = self.wait(session, app, lambda: create_button(app), "the signed-in view")
        self.assertEqual(button.name, "Schedule Meeting")
        self.assertTrue(button.getState().contains(pyatspi.STATE_SENSITIVE))
        self.assertIsNotNone(descendant(popup, pyatspi.ROLE_TOGGLE_BUTTON, "Schedule Meeting"))
        return button

    def second_start(self, session):
        """Starts the program again, which asks the running one to show itself, and ends."""
        second = subprocess.run([session.program], env=session.environment, capture_output=True, text=True,
                                timeout=60, check=False)
        self.assertEqual(second.returncode, 0, second.stdout + second.stderr)

    def assert_quiet(self, session):
        """No warning or critical of the toolkit in the program's output, and the program's notice of each
        window destroyed, in order."""
        output = session.app_output()
        complaints = [line for line in output.splitlines() if TOOLKIT_COMPLAINT.search(line)]
        self.assertEqual(complaints, [], output)
        self.assertEqual(NOTICE.findall(output), self.destroyed, output)

    def test_the_windows_of_the_tray_destroyed_from_outside_are_made_again_when_next_used(self):
        with self.session() as session:
            app = self.start(session)
            tray = Tray()
            item = tray.wait_item()

            # The About window, shown: made again, and its update check's alert, destroyed too, is made again.
            tray.click(item, ABOUT)
            self.window(session, app, ABOUT)
            self.destroy(session, app, ABOUT)
            tray.click(item, ABOUT)
            about = self.window(session, app, ABOUT)
            self.assertTrue(label_starting(about, "Version "), "the version line")
            app.press(self.control(session, app, about, pyatspi.ROLE_PUSH_BUTTON, CHECK_FOR_UPDATES), ABOUT)
            self.wait(session, app, lambda: app.find_alert(UPDATE_ALERT), "the update alert")
            self.destroy(session, app, UPDATE_ALERT)
            self.wait(session, app, lambda: app.find_alert(UPDATE_ALERT) is None, "the destroyed alert to go")
            app.press(self.control(session, app, about, pyatspi.ROLE_PUSH_BUTTON, CHECK_FOR_UPDATES), ABOUT)
            app.alert(UPDATE_ALERT).press("OK")
            # The About window destroyed while its alert is open.
            app.press(self.control(session, app, about, pyatspi.ROLE_PUSH_BUTTON, CHECK_FOR_UPDATES), ABOUT)
            alert = app.alert(UPDATE_ALERT)
            self.destroy(session, app, ABOUT)
            alert.press("OK")
            tray.click(item, ABOUT)
            self.control(session, app, self.window(session, app, ABOUT), pyatspi.ROLE_PUSH_BUTTON,
                         CHECK_FOR_UPDATES)
            self.shot("about made again")

            # The Preferences window, shown.
            tray.click(item, "Preferences\u2026")
            self.window(session, app, PREFERENCES)
            self.destroy(session, app, PREFERENCES)
            preferences = self.open_preferences(session, app, tray, item, SIGNED_OUT_LINE, "Sign In")

            # The popup, shown with the start view: made again with it, and the sign-in from it reaches the
            # new popup and the new Preferences window, never a widget of a destroyed one.
            tray.click(item, "Open Palvo Scheduler")
            self.control(session, app, self.window(session, app, TITLE), pyatspi.ROLE_PUSH_BUTTON, "Sign In")
            self.destroy(session, app, TITLE)
            tray.click(item, "Open Palvo Scheduler")
            popup = self.window(session, app, TITLE)
            app.click(self.control(session, app, popup, pyatspi.ROLE_PUSH_BUTTON, "Sign In"))
            self.signed_in_view(session, app, popup)
            self.control(session, app, preferences, pyatspi.ROLE_LABEL, SIGNED_IN_LINE)
            self.control(session, app, preferences, pyatspi.ROLE_PUSH_BUTTON, "Sign Out")
            self.shot("signed in after the popup and Preferences were made again")

            # The popup, shown with the signed-in view, then hidden.
            self.destroy(session, app, TITLE)
            tray.click(item, "Open Palvo Scheduler")
            self.signed_in_view(session, app, self.window(session, app, TITLE))
            tray.click(item, "Open Palvo Scheduler")
            self.wait(session, app, lambda: app.find(pyatspi.ROLE_FRAME, TITLE) is None, "the popup to close")
            self.destroy(session, app, TITLE)
            tray.click(item, "Open Palvo Scheduler")
            self.signed_in_view(session, app, self.window(session, app, TITLE))

            # The Preferences window, hidden by its own Sign In: made again showing the new sign-in.
            app.click(self.control(session, app, preferences, pyatspi.ROLE_PUSH_BUTTON, "Sign Out"))
            app.click(self.control(session, app, preferences, pyatspi.ROLE_PUSH_BUTTON, "Sign In"))
            self.wait(session, app, lambda: app.find(pyatspi.ROLE_FRAME, PREFERENCES) is None,
                      "the Preferences window to hide")
            self.signed_in_view(session, app, self.window(session, app, TITLE))
            self.destroy(session, app, PREFERENCES)
            self.open_preferences(session, app, tray, item, SIGNED_IN_LINE, "Sign Out")

            tray.click(item, "Quit")
            self.assertEqual(session.wait_app_exit(), 0, session.app_output())
            self.assert_quiet(session)

    def test_the_popup_destroyed_while_the_sign_in_page_is_in_the_browser_gives_that_sign_in_up(self):
        # The browser shows the sign-in form and the user leaves it there.
        with self.session(browser_scenario="give-up") as session:
            app = self.start(session)
            tray = Tray()
            item = tray.wait_item()
            tray.click(item, "Open Palvo Scheduler")
            app.click(self.control(session, app, self.window(session, app, TITLE), pyatspi.ROLE_PUSH_BUTTON,
                                   "Sign In"))
            self.control(session, app, self.window(session, app, TITLE), pyatspi.ROLE_PUSH_BUTTON,
                         "Open Browser Again")
            self.destroy(session, app, TITLE)

            # The popup comes back with the start view; a new sign-in shows its page in it, and Cancel works.
            tray.click(item, "Open Palvo Scheduler")
            popup = self.window(session, app, TITLE)
            app.click(self.control(session, app, popup, pyatspi.ROLE_PUSH_BUTTON, "Sign In"))
            self.control(session, app, popup, pyatspi.ROLE_PUSH_BUTTON, "Open Browser Again")
            self.shot("sign-in view in the popup made again")
            app.click(self.control(session, app, popup, pyatspi.ROLE_PUSH_BUTTON, "Cancel"))
            self.control(session, app, popup, pyatspi.ROLE_PUSH_BUTTON, "Sign In")
            self.assertEqual(len(session.opened_addresses()), 2, session.opened_addresses())
            self.assertFalse([record for record in session.service.log() if record["path"].endswith("/access_token")])

            tray.click(item, "Quit")
            self.assertEqual(session.wait_app_exit(), 0, session.app_output())
            self.assert_quiet(session)

    def test_the_window_of_its_own_destroyed_from_outside_comes_back_at_the_next_start(self):
        with self.session(tray=False) as session:
            # The start view, then the sign-in page in the browser, which the destroy gives up.
            app = self.start(session, "give-up")
            self.control(session, app, self.window(session, app, TITLE), pyatspi.ROLE_PUSH_BUTTON, "Sign In")
            self.destroy(session, app, TITLE)
            self.assertIsNone(session.app_process.poll())
            self.second_start(session)
            window = self.window(session, app, TITLE)
            app.click(self.control(session, app, window, pyatspi.ROLE_PUSH_BUTTON, "Sign In"))
            self.control(session, app, window, pyatspi.ROLE_PUSH_BUTTON, "Open Browser Again")
            self.destroy(session, app, TITLE)
            self.second_start(session)
            self.control(session, app, self.window(session, app, TITLE), pyatspi.ROLE_PUSH_BUTTON, "Sign In")
            self.assertFalse([record for record in session.service.log() if record["path"].endswith("/access_token")])
            self.assertEqual(session.stop_app(), 0)
            self.assert_quiet(session)

            # The signed-in view; its menu reaches the Preferences window.
            app = self.start(session, "sign-in")
            window = self.window(session, app, TITLE)
            app.click(self.control(session, app, window, pyatspi.ROLE_PUSH_BUTTON, "Sign In"))
            self.signed_in_view(session, app, window)
            self.destroy(session, app, TITLE)
            self.second_start(session)
            window = self.window(session, app, TITLE)
            self.signed_in_view(session, app, window)
            self.shot("window of its own made again")
            app.press(self.control(session, app, window, pyatspi.ROLE_TOGGLE_BUTTON, "Menu"), TITLE)
            app.press(self.wait(session, app, lambda: app.find(pyatspi.ROLE_MENU_ITEM, "Preferences\u2026"),
                                "the menu's Preferences entry"))
            self.control(session, app, self.window(session, app, PREFERENCES), pyatspi.ROLE_LABEL, SIGNED_IN_LINE)
            self.assertEqual(session.stop_app(), 0)
            self.assert_quiet(session)


if __name__ == "__main__":
    harness.main()
