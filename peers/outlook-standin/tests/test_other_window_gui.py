"""other_window.py: another application's window in front, kept above, or a dock."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xlib  # noqa: E402
from desktop import Session  # noqa: E402

NORMAL = "_NET_WM_WINDOW_TYPE_NORMAL"
DOCK = "_NET_WM_WINDOW_TYPE_DOCK"
ABOVE = "_NET_WM_STATE_ABOVE"


class OtherWindowTest(unittest.TestCase):
    def test_kinds_of_window(self):
        session = Session()
        self.addCleanup(session.close)
        display = xlib.Display()
        self.addCleanup(display.close)
        session.start_other_window()
        session.start_other_window("--above", "--window-class", "Keeper")
        session.start_other_window("--dock", "--window-class", "Panel")
        kinds = {window_class[1]: (types, ABOVE in states) for window_class, types, states in display.windows()}
        self.assertEqual(kinds["Other App"], ([NORMAL], False))
        self.assertEqual(kinds["Keeper"], ([NORMAL], True))
        self.assertEqual(kinds["Panel"], ([DOCK], False))


if __name__ == "__main__":
    unittest.main()
