import os
import plistlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "install_copies.py")


class InstallCopiesTest(unittest.TestCase):
    def test_each_version_is_a_bundle_with_its_info_property_list(self):
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run([sys.executable, SCRIPT, folder, "16.9", "16.10"], check=True)
            found = {}
            for bundle in sorted(os.listdir(folder)):
                with open(os.path.join(folder, bundle, "Contents", "Info.plist"), "rb") as info:
                    properties = plistlib.load(info)
                found[bundle] = (properties["CFBundleIdentifier"], properties["CFBundleVersion"])
            self.assertEqual(found, {"Microsoft Outlook 16.10.app": ("com.microsoft.Outlook", "16.10"),
                                     "Microsoft Outlook 16.9.app": ("com.microsoft.Outlook", "16.9")})


if __name__ == "__main__":
    unittest.main()
