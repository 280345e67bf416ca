"""The meeting-service stand-in: one HTTPS server that plays every host of the meeting service (it logs
"Host" but does not route on it) with OAuth sign-in, REST resources, canned failures and a request log,
and a plain-HTTP control port. See service.py for what it answers and the control commands.

    /usr/bin/python3 standin.py --state-dir FOLDER

It listens on 127.0.0.1 and ::1 on one port and never on a wildcard address. Its certificates live in the
state folder (0700), made at first start. Once it listens it writes FOLDER/ready atomically, lines of
"port N", "control-port N", "ca-file PATH", "trust-bundle PATH" and "client-id ID", and prints "ready".
It runs until it is ended by a signal.
"""

import argparse
import os
import sys
import threading

from certificates import Certificates
from http_listeners import ServiceHandler, listen_control, listen_service, tls_context
from service import MeetingService

# The client identifier the application is configured with in tests: 32 letters and digits.
TEST_CLIENT_ID = "PlvStandin0Client1Identifier2345"
READY_FILE = "ready"
LOG_FILE = "requests.log"


def write_ready(path, fields):
    temporary = "%s.%d.tmp" % (path, os.getpid())
    with open(temporary, "w", encoding="utf-8") as out:
        out.write("".join("%s %s\n" % pair for pair in fields))
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--state-dir", required=True, help="the folder of certificates, log and ready file")
    parser.add_argument("--client-id", default=TEST_CLIENT_ID)
    options = parser.parse_args()
    folder = os.path.abspath(options.state_dir)
    os.makedirs(folder, mode=0o700, exist_ok=True)
    os.chmod(folder, 0o700)
    certificates = Certificates(folder)
    stopping = threading.Event()
    # The service must know its port (the content host's redirect URI), so it joins the listeners after
    # they are bound and before they serve.
    listeners = listen_service(ServiceHandler, None, stopping,
                               tls_context(certificates.leaf_file, certificates.leaf_key))
    control = listen_control(None, stopping)
    port = listeners[0].server_address[1]
    service = MeetingService(options.client_id, "localhost:%d" % port, os.path.join(folder, LOG_FILE))
    for listener in listeners + (control,):
        listener.service = service
        listener.serve()
    write_ready(os.path.join(folder, READY_FILE), (
        ("port", port), ("control-port", control.server_address[1]), ("ca-file", certificates.ca_file),
        ("trust-bundle", certificates.trust_bundle), ("client-id", options.client_id)))
    print("ready", flush=True)
    stopping.wait()


if __name__ == "__main__":
    sys.exit(main())
