"""The harness on the fixture program: its tray item and menu over the tray host, the AT-SPI click that
stores a secret in the unlocked keyring and the alert that reports it, a clean exit (no leak reported, no
process left), and screenshots of what the screen shows."""

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import GuiTestCase, Tray  # noqa: E402
from harness.shot import blank  # noqa: E402

ADDRESS = "https://www.example.com/fixture?id=7"


class FixtureTrayTest(GuiTestCase):
    def test_tray_menu_popup_keyring_and_clean_exit(self):
        with self.session() as session:
            app = session.start_app("--address", ADDRESS)
            tray = Tray()
            item = tray.wait_item()
            self.assertEqual(tray.item(item)["IconName"], "appointment-new")
            self.assertEqual(tray.item(item)["Status"], "Active")
            self.assertTrue(tray.item(item)["Menu"].startswith("/"))
            self.assertEqual([entry[1] for entry in tray.menu(item)], ["Open", "Quit"])
            app.wait_for(lambda: "Status item: the tray host took the item" in session.app_output(),
                         what="the tray host's answer")

            tray.click(item, "Open")
            app.window("Fixture Popup")
            self.shot("popup")
            app.click(app.button("Sign In"))
            alert = app.alert("Signed In")
            self.assertIn("The secret was read back.", alert.texts)
            self.shot("signed-in")
            alert.press("OK")

            tray.click(item, "Quit")
            self.assertEqual(session.wait_app_exit(), 0, session.app_output())

    def test_screenshot_shows_the_window(self):
        with self.session() as session:
            app = session.start_app()
            tray = Tray()
            tray.click(tray.wait_item(), "Open")
            app.window("Fixture Popup")
            app.button("Sign In")
            # A window shows on the accessibility bus once the toolkit has mapped it, which is before it is on
            # the screen and drawn: the shot waits for both.
            picture = GdkPixbuf.Pixbuf.new_from_file(self.shot("window", shown=app.x_windows("Fixture Popup")))
            self.assertEqual((picture.get_width(), picture.get_height()), (1280, 800))
            self.assertFalse(blank(picture))


if __name__ == "__main__":
    harness.main()
