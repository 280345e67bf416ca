"""The xdg-open stub under the fixture program: every address is recorded, and without a browser it fails
as xdg-open does."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import GuiTestCase, Tray  # noqa: E402

ADDRESS = "https://www.example.com/fixture?id=7"


class FixtureOpenerTest(GuiTestCase):
    def test_stub_records_addresses_and_fails_without_browser(self):
        for scenario, status in (("sign-in", 0), ("fail", 4)):
            with self.subTest(scenario=scenario), self.session(browser_scenario=scenario) as session:
                app = session.start_app("--address", ADDRESS)
                tray = Tray()
                tray.click(tray.wait_item(), "Open")
                app.window("Fixture Popup")
                app.click(app.button("Open Address"))
                app.label(f"xdg-open exited {status}")
                self.assertEqual(session.opened_addresses(), [ADDRESS])


if __name__ == "__main__":
    harness.main()
