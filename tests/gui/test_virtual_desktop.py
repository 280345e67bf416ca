"""Desktop tests started at once each get a display and a session bus of their own from
virtual-desktop.sh, which leaves neither behind."""

import os
import subprocess
import unittest

LAUNCHER = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "cmake",
                        "virtual-desktop.sh")
# Prints the desktop it runs on, then holds it until its input closes.
SHOW_DESKTOP = 'echo "$DISPLAY $DBUS_SESSION_BUS_ADDRESS"; read _ || :'


class VirtualDesktopTest(unittest.TestCase):
    def test_desktops_started_at_once_are_distinct(self):
        desktops = [subprocess.Popen([LAUNCHER, "sh", "-c", SHOW_DESKTOP],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True) for _ in range(3)]
        try:
            seen = [desktop.stdout.readline().split() for desktop in desktops]
        finally:
            for desktop in desktops:
                desktop.stdin.close()
                desktop.stdout.close()
        self.assertEqual([desktop.wait(timeout=60) for desktop in desktops], [0, 0, 0])
        for display, bus in seen:
            self.assertRegex(display, r"^:\d+$")
            self.assertTrue(bus.startswith("unix:"), bus)
        self.assertEqual(len({display for display, _ in seen}), 3, seen)
        self.assertEqual(len({bus for _, bus in seen}), 3, seen)


if __name__ == "__main__":
    unittest.main()
