"""The headless desktop test harness (Python for /usr/bin/python3). A test script runs under
virtual-desktop.sh, which gives it a display and a session bus of its own, as

    /usr/bin/python3 test_x.py --app PROGRAM --artefacts FOLDER

and its test cases derive from GuiTestCase, whose session() starts the world around PROGRAM."""

import os

# The harness's own accessibility and GDK clients must talk to the virtual desktop, never the caller's.
for _name in ("WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE"):
    os.environ.pop(_name, None)
os.environ["GDK_BACKEND"] = "x11"

import argparse  # noqa: E402
import contextlib  # noqa: E402
import sys  # noqa: E402
import unittest  # noqa: E402

from .session import Session, SessionError  # noqa: E402,F401
from .shot import Shots  # noqa: E402
from .snwatcher import Tray  # noqa: E402,F401
from .waiting import TIMEOUT_S, run_until  # noqa: E402,F401

_options = argparse.Namespace(app=None, artefacts=None)


class GuiTestCase(unittest.TestCase):
    """A test case with the program under test and a folder for its screenshots."""

    def setUp(self):
        self.program = _options.app
        self.shots = Shots(_options.artefacts, self.id())

    def shot(self, step, shown=(), gone=()):
        """Saves the screen as the test's next screenshot once the screen shows the present state (Shots.shot);
        its path."""
        return self.shots.shot(step, shown, gone)

    def session(self, **options):
        return Session(self.program, self.shots, **options)

    @contextlib.contextmanager
    def row(self, name):
        """A row of a table: a failure names it and ends the test, since the rows after it would start from
        what it left."""
        print(f"row: {name}", file=sys.stderr)
        try:
            yield
        except AssertionError as failure:
            raise AssertionError(f"{name}: {failure}") from failure


def main():
    """Reads --app and --artefacts, then runs the script's tests."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--artefacts", required=True)
    known, rest = parser.parse_known_args()
    _options.app, _options.artefacts = known.app, known.artefacts
    unittest.main(module="__main__", argv=[sys.argv[0], "-v", *rest])
