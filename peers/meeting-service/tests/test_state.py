import os
import socket
import stat
import unittest

from standin_client import StandinTestCase


class StateAndListenersTest(StandinTestCase):
    def test_state_folder_and_keys_are_owner_only(self):
        folder = self.service.state_dir
        self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o700)
        for key in ("ca.key", "leaf.key"):
            with self.subTest(key):
                self.assertEqual(stat.S_IMODE(os.stat(os.path.join(folder, key)).st_mode), 0o600)
        with open(self.service.trust_bundle, encoding="utf-8") as bundle, \
                open(self.service.ca_file, encoding="ascii") as ca:
            self.assertTrue(bundle.read().rstrip().endswith(ca.read().rstrip()))
        self.assertRegex(self.service.client_id, r"^[A-Za-z0-9]{32}$")

    def test_listens_on_the_loopback_addresses_only(self):
        # A wildcard listener would answer on another loopback address too.
        cases = ((socket.AF_INET, "127.0.0.1", True), (socket.AF_INET6, "::1", True),
                 (socket.AF_INET, "127.0.0.2", False))
        for family, address, listening in cases:
            with self.subTest(address):
                with socket.socket(family, socket.SOCK_STREAM) as probe:
                    self.assertEqual(probe.connect_ex((address, self.service.port)) == 0, listening)

if __name__ == "__main__":
    unittest.main()
