"""The program palvo-scheduler on a desktop of its own, against the meeting-service stand-in and the
browser stub: its tray item, the sign-in through the system browser that ends in the signed-in view, a
start with a signed-in user that sends nothing, the second start that shows the first one's popup, and
the exit on SIGTERM (status 0, no leak reported); the browser answered before an alert of the sign-in,
a sign-in beside local connections that send nothing, the sign-in after a sign-out asking for the
account, a start while the keyring does not answer, served with the start view until it does, and a quit
before it answers."""

import os
import re
import signal
import socket
import subprocess
import sys

import gi

gi.require_version("Secret", "1")
import pyatspi  # noqa: E402
from gi.repository import Secret  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import GuiTestCase, Tray  # noqa: E402
from harness.app import create_button  # noqa: E402

TITLE = "Palvo Scheduler"
ENTRIES = ["Open Palvo Scheduler", "Preferences…", "About Palvo Scheduler", "Help", "Quit"]
# The signed-in view's create button shows one of these.


# The keychain item of the authorisation state, as the program stores it in the Secret Service.
KEYCHAIN_SCHEMA = Secret.Schema.new("com.harlow.PalvoSchedulerForMac", Secret.SchemaFlags.NONE, {
    "service": Secret.SchemaAttributeType.STRING, "account": Secret.SchemaAttributeType.STRING,
    "generic": Secret.SchemaAttributeType.STRING})
KEYCHAIN_ITEM = {"service": "com.harlow.PalvoSchedulerForMac", "account": "AuthData", "generic": "AuthData"}


def reports(service):
    return [record for record in service.log() if record["path"].startswith("/report/")]


def rest_requests(service):
    """The stand-in's requests other than usage reports, which every start sends."""
    return [record for record in service.log() if not record["path"].startswith("/report/")]


def sign_in_pages(service):
    """The targets of the requests for the stand-in's sign-in page, in order."""
    return [record["path"] for record in service.log() if record["path"].startswith("/oauth/v1.1/authorize")]


def listening_port(pid):
    """The loopback TCP port the process listens on: the sign-in's receiver; None before it listens."""
    inodes = set()
    for entry in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{entry}")
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[len("socket:["):-1])
    with open(f"/proc/{pid}/net/tcp", encoding="ascii") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            local, state, inode = fields[1], fields[3], fields[9]
            # 0A: listening; 0100007F: 127.0.0.1 as the kernel writes it.
            if state == "0A" and inode in inodes and local.startswith("0100007F:"):
                return int(local.split(":")[1], 16)
    return None


class PalvoSchedulerTest(GuiTestCase):
    def start(self, session):
        """Starts the program with its log lines on standard error, where the session collects them."""
        session.environment["PALVO_LOG_STDERR"] = "1"
        return session.start_app()

    def open_popup(self, tray, item, app):
        tray.click(item, "Open Palvo Scheduler")
        return app.window(TITLE)

    def test_sign_in_through_the_browser_then_a_restart_shows_the_signed_in_view(self):
        with self.session() as session:
            app = self.start(session)
            tray = Tray()
            item = tray.wait_item()
            self.assertEqual(tray.item(item)["IconName"], "plv-icon")
            self.assertEqual(tray.item(item)["Status"], "Active")
            self.assertEqual([entry[1] for entry in tray.menu(item)], ENTRIES)

            self.open_popup(tray, item, app)
            self.shot("start view")
            app.click(app.button("Sign In"))
            app.wait_for(lambda: create_button(app) is not None, what="the signed-in view")
            self.shot("signed in")
            opened = session.opened_addresses()
            self.assertEqual(len(opened), 1, opened)
            self.assertTrue(opened[0].startswith(session.environment["PALVO_STANDIN_ADDRESS"] + "/oauth/"), opened)

            tray.click(item, "Quit")
            self.assertEqual(session.wait_app_exit(), 0, session.app_output())
            # The browser's request for the page the sign-in sent it to is none of the program's.
            session.wait_browser_end()

            # Signed in already: the view comes without a request to the service.
            requests = rest_requests(session.service)
            app = self.start(session)
            item = tray.wait_item()
            self.open_popup(tray, item, app)
            app.wait_for(lambda: create_button(app) is not None, what="the signed-in view after the restart")
            self.shot("signed in after a restart")
            self.assertEqual(rest_requests(session.service), requests)
            self.assertEqual(session.stop_app(), 0)

    def sign_in_and_quit(self, session):
        app = self.start(session)
        tray = Tray()
        self.open_popup(tray, tray.wait_item(), app)
        app.click(app.button("Sign In"))
        app.wait_for(lambda: create_button(app) is not None, what="the signed-in view")
        tray.click(tray.wait_item(), "Quit")
        self.assertEqual(session.wait_app_exit(), 0, session.app_output())
        # The browser's request for the page the sign-in sent it to is none of the program's.
        session.wait_browser_end()

    def test_a_start_with_only_the_keychain_item_or_only_the_user_shows_the_start_view(self):
        def forget_the_user(session):
            subprocess.run([session.program, "--set", "userInfo="], env=session.environment, check=True,
                           timeout=60)

        def delete_the_keychain_item(_):
            self.assertTrue(Secret.password_clear_sync(KEYCHAIN_SCHEMA, KEYCHAIN_ITEM, None))

        for name, remove in (("keychain item only", forget_the_user), ("user only", delete_the_keychain_item)):
            with self.subTest(name), self.session() as session:
                self.sign_in_and_quit(session)
                remove(session)
                requests, sent = rest_requests(session.service), len(reports(session.service))
                app = self.start(session)
                tray = Tray()
                self.open_popup(tray, tray.wait_item(), app)
                app.button("Sign In")
                self.assertIsNone(create_button(app))
                # A report is sent at every start.
                app.wait_for(lambda: len(reports(session.service)) > sent, what="the start's report")
                self.assertEqual(rest_requests(session.service), requests)

    def test_a_start_while_the_keyring_does_not_answer_shows_the_start_view_until_it_does(self):
        with self.session() as session:
            self.sign_in_and_quit(session)
            requests = rest_requests(session.service)
            keyring = session.peer("gnome-keyring-daemon")
            keyring.send_signal(signal.SIGSTOP)
            try:
                # The keychain's read waits for the keyring; the program answers meanwhile, with the start view.
                app = self.start(session)
                tray = Tray()
                self.open_popup(tray, tray.wait_item(), app)
                app.button("Sign In")
                self.shot("start view while the keyring does not answer")
                self.assertIsNone(create_button(app))
            finally:
                keyring.send_signal(signal.SIGCONT)
            # The keyring answers with the stored sign-in: the open popup shows the signed-in view, and no
            # request goes to the service for it.
            app.wait_for(lambda: create_button(app) is not None, what="the signed-in view")
            self.shot("signed in once the keyring answered")
            self.assertEqual(rest_requests(session.service), requests)
            self.assertEqual(session.stop_app(), 0)

    def test_a_quit_while_the_keyring_does_not_answer_ends_cleanly(self):
        with self.session() as session:
            self.sign_in_and_quit(session)
            keyring = session.peer("gnome-keyring-daemon")
            keyring.send_signal(signal.SIGSTOP)
            try:
                app = self.start(session)
                tray = Tray()
                item = tray.wait_item()
                self.open_popup(tray, item, app)
                app.button("Sign In")
                # The program gives the read up as it ends; the popup, which the read's answer would have
                # built on, is torn down on the main thread all the same.
                tray.click(item, "Quit")
                status = session.wait_app_exit()
            finally:
                keyring.send_signal(signal.SIGCONT)
            output = session.app_output()
            self.assertEqual(status, 0, output)
            self.assertIn("Keychain: the keyring does not answer; its calls still queued are given up", output)
            self.assertNotIn("CRITICAL", output)
            self.assertNotIn("WARNING", output)

    def test_a_sign_in_that_does_not_come_back_shows_the_start_view(self):
        # (browser scenario, a canned failure of the stand-in, the alert's title and a text it shows; none: no
        # alert)
        settings_refused = {"method": "GET", "path": "/PLV/rest/v2/settings", "preset": "access-denied"}
        cases = [
            ("deny", None, "Palvo Scheduler needs your permission to complete the sign-in process.",
             "Please sign in again and allow Palvo Scheduler to access your profile."),
            ("fail", None, "An error occurred.", "The browser could not be opened (exit status 4)."),
            ("sign-in", settings_refused, "Could not sign in.",
             "Your Palvo plan may have expired. Please update your account or contact Global Customer Support."),
            ("give-up", None, None, None),
        ]
        for scenario, failure, title, text in cases:
            with self.subTest(scenario), self.session(browser_scenario=scenario) as session:
                if failure is not None:
                    self.assertEqual(session.service.control("POST", "/_standin/fail", failure)[0], 200)
                app = self.start(session)
                tray = Tray()
                self.open_popup(tray, tray.wait_item(), app)
                app.click(app.button("Sign In"))
                if title is None:
                    # The browser showed the sign-in and ended; the user gives up in the popup: no token is
                    # asked for.
                    app.button("Open Browser Again")
                    app.click(app.button("Cancel"))
                else:
                    alert = app.alert(title)
                    self.assertIn(text, alert.texts)
                    self.shot(f"{scenario} alert")
                    alert.press("OK")
                app.button("Sign In")
                self.assertIsNone(create_button(app))
                self.assertFalse([record for record in session.service.log()
                                  if record["path"].endswith("/access_token")] if title is None else [])

    def test_the_browser_is_answered_before_an_alert_of_the_sign_in(self):
        # The user refuses the permission in the browser, whose return to the program ends the sign-in with an
        # alert; the user takes a while over it.
        with self.session(browser_scenario="deny") as session:
            app = self.start(session)
            tray = Tray()
            self.open_popup(tray, tray.wait_item(), app)
            app.click(app.button("Sign In"))
            alert = app.alert("Palvo Scheduler needs your permission to complete the sign-in process.")
            # While the alert stays open, the browser has had its answer: the redirect to the signed-in page.
            returned = re.compile(r"xdg-open: http://127\.0\.0\.1:\d+/\S+ answered (\d+)")
            status = app.wait_for(lambda: returned.search(session.app_output()), what="the browser's answer")
            self.assertEqual(status.group(1), "302", session.app_output())
            self.assertIsNotNone(app.find_alert(alert.title))
            alert.press("OK")
            app.button("Sign In")

    def test_local_connections_that_send_nothing_hold_up_no_sign_in(self):
        with self.session() as session:
            app = self.start(session)
            tray = Tray()
            self.open_popup(tray, tray.wait_item(), app)
            port = app.wait_for(lambda: listening_port(session.app_process.pid), what="the sign-in's receiver")
            # Each gets its answer only at its own deadline; served one after another, the last would wait for
            # all of theirs.
            stalled = [socket.create_connection(("127.0.0.1", port)) for _ in range(20)]
            try:
                app.click(app.button("Sign In"))
                app.wait_for(lambda: create_button(app) is not None, what="the signed-in view")
                self.shot("signed in beside stalled connections")
            finally:
                for connection in stalled:
                    connection.close()

    def test_the_sign_in_after_a_sign_out_asks_for_the_account(self):
        with self.session() as session:
            app = self.start(session)
            tray = Tray()
            item = tray.wait_item()
            self.open_popup(tray, item, app)
            app.click(app.button("Sign In"))
            app.wait_for(lambda: create_button(app) is not None, what="the signed-in view")

            tray.click(item, "Preferences\u2026")
            app.click(app.button("Sign Out"))
            app.window("Preferences")
            app.click(app.wait_for(lambda: app.find(pyatspi.ROLE_PUSH_BUTTON, "Sign In"), what="Sign In"))
            app.wait_for(lambda: create_button(app) is not None, what="the signed-in view again")
            pages = sign_in_pages(session.service)
            self.assertEqual(len(pages), 2, pages)
            for page in pages:
                self.assertIn("prompt=login", page.split("?", 1)[1].split("&"))

    def test_a_second_start_shows_the_first_ones_popup(self):
        with self.session() as session:
            app = self.start(session)
            Tray().wait_item()
            self.assertIsNone(app.find(pyatspi.ROLE_FRAME, TITLE))
            second = subprocess.run([session.program], env=session.environment, capture_output=True, text=True,
                                    timeout=60, check=False)
            self.assertEqual(second.returncode, 0, second.stdout + second.stderr)
            app.window(TITLE)
            self.shot("popup of the first start")

    def test_sigterm_ends_the_program_cleanly(self):
        with self.session() as session:
            app = self.start(session)
            Tray().wait_item()
            app.wait_for(lambda: "Attached menu button." in session.app_output(), what="the tray item's line")
            self.assertEqual(session.stop_app(), 0)
            self.assertNotIn("LeakSanitizer", session.app_output())


if __name__ == "__main__":
    harness.main()
