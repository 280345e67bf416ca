#!/usr/bin/python3
"""Installs copies of Outlook, as far as the application looks at them: per version a bundle folder
"Microsoft Outlook <version>.app" whose "Contents/Info.plist" names the bundle identifier
"com.microsoft.Outlook" and the version as "CFBundleVersion". The application finds the copies under a
folder it is given and takes the highest version.

    install_copies.py FOLDER VERSION...
"""

import os
import plistlib
import sys

BUNDLE_ID = "com.microsoft.Outlook"
NAME = "Microsoft Outlook"


def install(folder, version):
    """Makes the copy of that version in folder and answers its bundle folder."""
    bundle = os.path.join(folder, f"{NAME} {version}.app")
    contents = os.path.join(bundle, "Contents")
    os.makedirs(contents, exist_ok=True)
    with open(os.path.join(contents, "Info.plist"), "wb") as info:
        plistlib.dump({"CFBundleIdentifier": BUNDLE_ID, "CFBundleName": NAME, "CFBundleShortVersionString": version,
                       "CFBundleVersion": version}, info)
    return bundle


def main(arguments):
    if len(arguments) < 2:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    for version in arguments[1:]:
        install(arguments[0], version)


if __name__ == "__main__":
    main(sys.argv[1:])
