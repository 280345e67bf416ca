"""The tests' hands and eyes on a program's windows, over the accessibility bus (pyatspi). The program is
found by its process id, since its accessible name is its executable's file name, which differs between
builds. Accessibles are live: read names and states before the program ends."""

import re
import subprocess

import pyatspi

from .waiting import TIMEOUT_S, run_until

# The signed-in view's create button, as it reads while no Outlook event is open and while one is.
CREATE_BUTTON_TITLES = ("Add Meeting", "Schedule Meeting")


class App:
    def __init__(self, pid, timeout_s=TIMEOUT_S):
        self.pid = pid
        self.root = run_until(self._find, timeout_s)
        if not self.root:
            raise TimeoutError(f"process {pid} did not show on the accessibility bus")

    def _find(self):
        for application in pyatspi.Registry.getDesktop(0):
            if application is not None and application.get_process_id() == self.pid:
                return application
        return None

    def find(self, role, name):
        """The first showing accessible of that role and name, or None."""
        for window in self.root:
            if window is None:
                continue
            found = pyatspi.findDescendant(
                window, lambda node: node is not None and node.getRole() == role and node.name == name
                and node.getState().contains(pyatspi.STATE_SHOWING))
            if found is None and window.getRole() == role and window.name == name \
                    and window.getState().contains(pyatspi.STATE_SHOWING):
                found = window
            if found is not None:
                return found
        return None

    def window(self, title, timeout_s=TIMEOUT_S):
        return self._wait(pyatspi.ROLE_FRAME, title, timeout_s)

    def button(self, name, timeout_s=TIMEOUT_S):
        return self._wait(pyatspi.ROLE_PUSH_BUTTON, name, timeout_s)

    def label(self, name, timeout_s=TIMEOUT_S):
        return self._wait(pyatspi.ROLE_LABEL, name, timeout_s)

    def alert(self, title, timeout_s=TIMEOUT_S):
        """The alert of that title once it shows."""
        return self.wait_for(lambda: self.find_alert(title), timeout_s, f"the alert {title!r}")

    def find_alert(self, title):
        """The showing alert of that title, or None. An alert's accessible name tells its kind
        ("Information", "Error"); its title is the text of its first label, as a person reads it."""
        for window in self.root:
            if window is not None and window.getRole() == pyatspi.ROLE_ALERT \
                    and window.getState().contains(pyatspi.STATE_SHOWING):
                alert = Alert(self, window)
                if alert.title == title:
                    return alert
        return None

    def labels(self):
        """The texts of the labels showing in the program's windows."""
        texts = []
        for window in self.root:
            if window is not None:
                pyatspi.findAllDescendants(window, lambda node: node.getRole() == pyatspi.ROLE_LABEL
                                           and node.getState().contains(pyatspi.STATE_SHOWING)
                                           and not texts.append(node.name))
        return texts

    def x_windows(self, title=None):
        """The X ids of the program's toplevel windows with that title, or all of them without one, shown or not,
        as other clients see them."""
        name = [] if title is None else ["--name", f"^{re.escape(title)}$"]
        found = subprocess.run(["xdotool", "search", "--all", "--pid", str(self.pid), *name], capture_output=True,
                               text=True, timeout=TIMEOUT_S, check=False)
        return found.stdout.split()

    def destroy_window(self, title):
        """Destroys the program's one window of that title from another X client (XDestroyWindow), as a
        window manager's or a tool's kill of one window does."""
        windows = self.x_windows(title)
        if len(windows) != 1:
            raise LookupError(f"{len(windows)} windows titled {title!r}: {windows}")
        subprocess.run(["xdotool", "windowclose", windows[0]], timeout=TIMEOUT_S, check=True)

    def click(self, accessible):
        """Runs the accessible's "click" action (its first action when none has that name)."""
        action = accessible.queryAction()
        names = [action.getName(index) for index in range(action.nActions)]
        if not names:
            raise LookupError(f"{accessible.name!r} has no action")
        action.doAction(names.index("click") if "click" in names else 0)

    def press(self, accessible, title=None):
        """Clicks the accessible with the pointer, as a person does: at its place in the program's window of
        that title, wherever the window manager has put the window by then, or at its place on the screen
        (a menu's entry). A click through the accessibility bus (click()) whose action runs a modal loop, an
        alert, leaves the program deaf to that bus until the loop ends; a pointer click does not."""
        component = accessible.queryComponent()
        if title is None:
            extents = component.getExtents(pyatspi.DESKTOP_COORDS)
            place = []
        else:
            extents = component.getExtents(pyatspi.WINDOW_COORDS)
            windows = self.x_windows(title)
            if len(windows) != 1:
                raise LookupError(f"{len(windows)} windows titled {title!r}: {windows}")
            place = ["--window", windows[0]]
        subprocess.run(["xdotool", "mousemove", *place, str(extents.x + extents.width // 2),
                        str(extents.y + extents.height // 2), "click", "1"], timeout=TIMEOUT_S, check=True)

    def wait_for(self, predicate, timeout_s=TIMEOUT_S, what="the condition"):
        """predicate()'s first truthy answer; TimeoutError when it has none within the time."""
        result = run_until(predicate, timeout_s)
        if not result:
            raise TimeoutError(f"{what} did not hold within {timeout_s} s")
        return result

    def _wait(self, role, name, timeout_s):
        return self.wait_for(lambda: self.find(role, name), timeout_s, f"{pyatspi.Role(role)} {name!r}")


class Alert:
    """An alert window: its title, its texts, and its buttons by name ("OK", "Go to My Account")."""

    def __init__(self, app, accessible):
        self.app, self.accessible = app, accessible
        self.texts = []
        pyatspi.findAllDescendants(accessible, lambda node: node.getRole() == pyatspi.ROLE_LABEL
                                   and not self.texts.append(node.name))
        self.title = self.texts[0] if self.texts else accessible.name

    def press(self, button):
        """Presses the button and waits until the alert has gone."""
        found = pyatspi.findDescendant(self.accessible, lambda node: node.getRole() == pyatspi.ROLE_PUSH_BUTTON
                                       and node.name.replace("_", "") == button)
        if found is None:
            raise LookupError(f"the alert {self.title!r} has no button {button!r}")
        self.app.click(found)
        self.app.wait_for(lambda: self.app.find_alert(self.title) is None, what=f"the alert {self.title!r} to go")


def create_button(app):
    """The signed-in view's create button once that view shows, else None."""
    for title in CREATE_BUTTON_TITLES:
        button = app.find(pyatspi.ROLE_TOGGLE_BUTTON, title)
        if button is not None:
            return button
    return None
