#!/usr/bin/python3 -B
"""The demo of Palvo Scheduler, which is also its end-to-end test. On the virtual desktop it runs in
(scripts/run starts it under cmake/virtual-desktop.sh), the harness's session (keyring, window manager,
tray host, the meeting-service stand-in and the stand-in Outlook with an editor open on an event for
tomorrow) and the program, driven as a user would: "Open Palvo Scheduler" from the tray, "Sign In", the
browser stub signing in on the stand-in's pages, "Add Meeting", "Sign Out" in the preferences, "Quit".
A screenshot follows every step, taken once the screen shows what the step names, and checked: drawn once
more, the windows the step names must look as in the picture. The stand-in draws a change of the event's
body late, as a busy Outlook does, so that a picture of the invitation taken too early shows the body
without it. It prints the invitation read back from the event's body, the service's request log and the
screenshots' folder; exit status 0 when every step did what it should, 1 otherwise.

    demo.py --app PROGRAM --artefacts FOLDER
"""

import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session, SessionError, Tray  # noqa: E402
from harness.outlook import CALL_TIMEOUT_MS, StandInOutlook  # noqa: E402
from harness.session import APPLICATION_NAME, DEFAULTS_DOMAIN, SCRIPTING_INTERFACE, SCRIPTING_PATH  # noqa: E402
from harness.screen import Screen, intersection  # noqa: E402
from harness.shot import Shots, grab, region  # noqa: E402

import pyatspi  # noqa: E402
from gi.repository import GdkPixbuf, Gio, GLib  # noqa: E402

KEYCHAIN_SERVICE = "com.harlow.PalvoSchedulerForMac"
# The program's windows by title: its popup, its preferences.
POPUP_TITLE = "Palvo Scheduler"
PREFERENCES_TITLE = "Preferences"

# The service's requests in the order the walk-through makes them, among others: (method, path prefix).
EXPECTED_REQUESTS = [
    ("POST", "/report/v1"),
    ("GET", "/oauth/v1.1/authorize"),
    ("POST", "/oauth/v1.1/access_token"),
    ("GET", "/admin/rest/v1/me"),
    ("GET", "/PLV/rest/v2/settings"),
    ("POST", "/PLV/rest/v2/meetings"),
    ("GET", "/PLV/rest/v2/settings"),
    ("POST", "/report/v1"),
    ("POST", "/oauth/v1.1/revoke"),
]


class DemoFailure(Exception):
    """A step that did not do what it should."""


class Demo:
    def __init__(self, program, artefacts):
        self.program = program
        self.shots = Shots(artefacts, "demo")
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def run(self):
        with Session(self.program, self.shots, outlook=True, log=sys.stderr) as session:
            self.session = session
            self.outlook = StandInOutlook(session)
            self.outlook.hold_body_drawing(True)
            editor = self.outlook.open_editor("Palvo demo", location="Room 4")
            outlook_windows = [self.outlook.window_id(0), self.outlook.window_id(editor)]
            self.step("the stand-in Outlook with an event for tomorrow", outlook_windows)

            app = session.start_app()
            tray = Tray()
            item = tray.wait_item()
            # The start's usage report goes out on a thread of its own; a user is slower than that.
            self.wait_for_reports(app, 1)
            tray.click(item, "Open Palvo Scheduler")
            app.button("Sign In")
            self.step("the popup's start view", self.windows(app, POPUP_TITLE))

            app.click(app.button("Sign In"))
            # The create button is a toggle button: its active state is the progress mark.
            button = app.wait_for(lambda: app.find(pyatspi.ROLE_TOGGLE_BUTTON, "Add Meeting"),
                                  what="the signed-in view's Add Meeting")
            self.step("signed in", self.windows(app, POPUP_TITLE))

            app.click(button)
            invitation = app.wait_for(lambda: self.outlook.invitation(editor), what="the invitation in the event")
            self.step("the invitation in the event", outlook_windows[1:])
            self.wait_for_reports(app, 2)

            tray.click(item, "Preferences\u2026")
            app.click(app.button("Sign Out"))
            # The preferences follow the popup's switch to the start view.
            app.button("Sign In")
            # Whether the popup is still open depends on where the paste left the focus: the scripting
            # commands tell, and the tray opens it when it is closed.
            if self.popover_state() == "Hidden":
                tray.click(item, "Open Palvo Scheduler")
                app.wait_for(lambda: self.popover_state() != "Hidden", what="the popup to open")
            if self.popover_state() != "SignedOut":
                raise DemoFailure(f"the popup shows {self.popover_state()!r} after the sign-out, not the start view")
            self.step("signed out", self.windows(app, POPUP_TITLE, PREFERENCES_TITLE))
            self.check_signed_out(app)

            program_windows = [int(window, 0) for window in app.x_windows()]
            tray.click(item, "Quit")
            status = session.wait_app_exit()
            self.step("after Quit", outlook_windows, gone=program_windows)
            output = session.app_output()
            if status != 0 or "LeakSanitizer" in output:
                raise DemoFailure(f"the program ended with status {status}:\n{output}")
            log = session.service.log()

        print("The invitation in the event's body:\n" + invitation)
        print("The meeting service's request log:")
        for record in log:
            print(f"  {record['method']} {record['path']} -> {record['status']}")
        print("Screenshots: " + self.shots.folder)
        self.check_log(log)

    def step(self, name, shown, gone=()):
        """Takes the step's picture once the windows the step names (X ids) are on the screen, those of gone are
        off it and every window has drawn what it holds; then draws every window once more and fails when a
        window the step names looks other than in the picture where no other covers it: the picture did not
        show what the step names."""
        taken = GdkPixbuf.Pixbuf.new_from_file(self.shots.shot(name, shown, gone))
        screen = Screen()
        uncovered = {window: screen.visible_parts(window) for window in shown}
        screen.wait_drawn(shown, gone)
        now = grab()
        for window in shown:
            # Where no other window covered it in the picture nor covers it now.
            for part in intersection(uncovered[window], screen.visible_parts(window)):
                if region(taken, *part) != region(now, *part):
                    raise DemoFailure(f"the screenshot {name!r} was taken before the screen showed the step: window"
                                      f" {window:#x} looks different at {part} drawn once more")

    @staticmethod
    def windows(app, *titles):
        """The X ids of the program's windows of those titles, one each."""
        found = []
        for title in titles:
            windows = app.x_windows(title)
            if len(windows) != 1:
                raise DemoFailure(f"{len(windows)} windows titled {title!r}")
            found.append(int(windows[0], 0))
        return found

    def wait_for_reports(self, app, count):
        """Waits until the service has had count usage reports."""
        app.wait_for(lambda: sum(1 for record in self.session.service.log()
                                 if record["method"] == "POST" and record["path"] == "/report/v1") >= count,
                     what=f"usage report {count}")

    def popover_state(self):
        """The popup's state as the program's scripting command GetPopoverState answers it."""
        return self.bus.call_sync(APPLICATION_NAME, SCRIPTING_PATH, SCRIPTING_INTERFACE, "GetPopoverState", None, None,
                                  Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None).unpack()[0]

    def check_signed_out(self, app):
        path = os.path.join(self.session.environment["XDG_CONFIG_HOME"], "harlow-prefs", DEFAULTS_DOMAIN + ".json")
        with open(path, encoding="utf-8") as file:
            if any(value.get("key") == "userInfo" for value in json.load(file)):
                raise DemoFailure('"userInfo" is still in the user defaults after the sign-out')
        # The program removes the item on its keychain's own thread, without waiting for it.
        try:
            app.wait_for(lambda: not self.keychain_items(), what="the keychain item to go")
        except TimeoutError as failure:
            raise DemoFailure("the keychain item is still stored after the sign-out") from failure

    def keychain_items(self):
        """The program's items in the keyring, locked or not."""
        attributes = GLib.Variant("(a{ss})", ({"service": KEYCHAIN_SERVICE},))
        unlocked, locked = self.bus.call_sync("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                              "org.freedesktop.Secret.Service", "SearchItems", attributes, None,
                                              Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None).unpack()
        return unlocked + locked

    def check_log(self, log):
        requests = [(record["method"], record["path"]) for record in log]
        position = 0
        for method, prefix in EXPECTED_REQUESTS:
            while position < len(requests) and not (requests[position][0] == method
                                                    and requests[position][1].startswith(prefix)):
                position += 1
            if position == len(requests):
                raise DemoFailure(f"the service's log lacks {method} {prefix} in its place")
            position += 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--artefacts", required=True)
    options = parser.parse_args()
    try:
        Demo(options.app, options.artefacts).run()
    except (DemoFailure, SessionError, TimeoutError, LookupError, GLib.Error) as failure:
        print(f"demo: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
