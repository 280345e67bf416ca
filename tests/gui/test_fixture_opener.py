"""The xdg-open stub under the fixture program: every address is recorded, without a browser it fails as
xdg-open does, and a browser still loading a page when the test is done leaves nothing behind."""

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

    def test_a_browser_still_loading_when_the_test_ends_leaves_nothing_behind(self):
        # The stand-in holds the sign-in page, so that the browser's walk is still under way as the session
        # ends: the session sees it end with the stand-in instead of finding it left over.
        with self.session() as session:
            held = {"method": "GET", "path": "/oauth/*", "preset": "hold"}
            self.assertEqual(session.service.control("POST", "/_standin/fail", held)[0], 200)
            address = session.environment["PALVO_STANDIN_ADDRESS"] + "/oauth/v1.1/authorize"
            app = session.start_app("--address", address)
            tray = Tray()
            tray.click(tray.wait_item(), "Open")
            app.window("Fixture Popup")
            app.click(app.button("Open Address"))
            app.wait_for(lambda: any(record["path"].startswith("/oauth/") for record in session.service.log()),
                         what="the browser's request for the sign-in page")
            app.label("xdg-open running")


if __name__ == "__main__":
    harness.main()
