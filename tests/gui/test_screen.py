"""A step's screenshot shows what the test has seen, though the screen lags behind it: the stand-in Outlook,
told to, draws a change of an event's body only when asked for a frame, as a busy program draws late. And
the wait for the screen ends with a failure that names what did not happen: a window never mapped, a
window still shown, a client that never draws."""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import GuiTestCase  # noqa: E402
from harness.outlook import StandInOutlook  # noqa: E402
from harness.screen import Screen, connection  # noqa: E402
from harness.shot import grab, region  # noqa: E402

from gi.repository import GdkPixbuf  # noqa: E402

# Past what the screen needs on a loaded machine for what does happen: the failure cases wait this long for
# what never does.
SHORT_TIMEOUT_S = 2


class ScreenTest(GuiTestCase):
    def test_the_shot_waits_for_a_change_drawn_late(self):
        # (what the body held, its change): a longer text, a shorter one, lines added.
        cases = (("Agenda", "Agenda\nJoin: https://palvo.example/join/1"),
                 ("Agenda\nJoin: https://palvo.example/join/1", "Agenda"),
                 ("", "First line\nSecond line\nThird line"))
        with self.session(outlook=True) as session:
            outlook = StandInOutlook(session)
            outlook.hold_body_drawing(True)
            for before, after in cases:
                with self.subTest(before=before, after=after):
                    editor = outlook.open_editor("Held drawing", body=before)
                    window = outlook.window_id(editor)
                    shown = GdkPixbuf.Pixbuf.new_from_file(self.shot("before the change", shown=[window]))
                    place = Screen().geometry(window)
                    outlook.set_body(editor, after)
                    # The change is in the body, not yet on the screen: a picture now shows the old body.
                    self.assertEqual(outlook.body(editor), after)
                    self.assertTrue(region(grab(), *place) == region(shown, *place),
                                    "the stand-in drew the change at once: this test tells nothing")
                    changed = GdkPixbuf.Pixbuf.new_from_file(self.shot("after the change", shown=[window]))
                    self.assertTrue(region(changed, *place) != region(shown, *place),
                                    "the picture after the change shows the old body")
                    # Drawn once more, the window looks as in the picture.
                    Screen().wait_drawn([window])
                    self.assertTrue(region(grab(), *place) == region(changed, *place),
                                    "the window looks different from the picture once drawn again")
                    outlook.close(editor)

    def test_the_wait_names_what_did_not_happen(self):
        with self.session(outlook=True) as session:
            outlook = StandInOutlook(session)
            editor = outlook.open_editor("Never drawn")
            shown = outlook.window_id(editor)
            never_mapped = connection().create_window()
            self.addCleanup(connection().destroy_window, never_mapped)
            standin = session.peer("stand-in Outlook")
            # (shown, gone, stand-in stopped, what the failure says)
            cases = (([never_mapped], [], False, (f"windows {never_mapped:#x} to be mapped",)),
                     ([], [shown], False, (f"windows {shown:#x} to go from the screen",)),
                     ([shown], [], True, (f"{shown:#x}", "to draw a frame")))
            for windows, gone, stopped, named in cases:
                with self.subTest(named=named[-1]):
                    if stopped:
                        standin.send_signal(signal.SIGSTOP)
                    try:
                        with self.assertRaises(TimeoutError) as failure:
                            Screen().wait_drawn(windows, gone, timeout_s=SHORT_TIMEOUT_S)
                    finally:
                        if stopped:
                            standin.send_signal(signal.SIGCONT)
                    for text in named:
                        self.assertIn(text, str(failure.exception))


if __name__ == "__main__":
    harness.main()
