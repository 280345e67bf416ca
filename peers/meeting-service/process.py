"""Starts the meeting-service stand-in in a temporary folder of its own and stops it by its process id:
the Python twin of tests/support/MeetingServiceProcess, for the GUI tests and for running the stand-in by
hand. Run as a program, it starts one, prints its ready values and, when ended (Ctrl-C), its request log,
in which every secret is masked.

    with MeetingServiceProcess() as service:
        service.control("POST", "/_standin/fail", {"method": "GET", "path": "/PLV/*", "preset": "drop"})
        ... https://localhost:<service.port>/ ..., SSL_CERT_FILE=service.trust_bundle
        records = service.log()
"""

import http.client
import json
import os
import selectors
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
STANDIN = os.path.join(HERE, "standin.py")
PYTHON = "/usr/bin/python3"
# Bounds a start on a machine busy with parallel tests; a stand-in that fails is noticed at once.
START_TIMEOUT_S = 60
CONTROL_TIMEOUT_S = 30


class MeetingServiceProcess:
    def __init__(self):
        self.folder = None
        self.process = None
        self.ready = {}

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *_):
        self.stop()

    @property
    def state_dir(self):
        return os.path.join(self.folder, "state")

    @property
    def port(self):
        return int(self.ready["port"])

    @property
    def control_port(self):
        return int(self.ready["control-port"])

    @property
    def ca_file(self):
        return self.ready["ca-file"]

    @property
    def trust_bundle(self):
        return self.ready["trust-bundle"]

    @property
    def client_id(self):
        return self.ready["client-id"]

    def start(self):
        """Starts the stand-in and waits until it is ready; RuntimeError with its output when it is not."""
        self.folder = tempfile.mkdtemp(prefix="qd-meeting-service-")
        self.process = subprocess.Popen([PYTHON, "-B", STANDIN, "--state-dir", self.state_dir],
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        output = self._wait_ready()
        if output is not None:
            self.stop()
            raise RuntimeError("the meeting-service stand-in did not start:\n" + output)
        with open(os.path.join(self.state_dir, "ready"), encoding="utf-8") as ready:
            self.ready = dict(line.rstrip("\n").split(" ", 1) for line in ready if " " in line)

    def _wait_ready(self):
        """None once the stand-in printed "ready"; its output when it ended or the time ran out first."""
        received = b""
        deadline = time.monotonic() + START_TIMEOUT_S
        with selectors.DefaultSelector() as selector:
            selector.register(self.process.stdout, selectors.EVENT_READ)
            while time.monotonic() < deadline:
                if not selector.select(deadline - time.monotonic()):
                    continue
                chunk = os.read(self.process.stdout.fileno(), 4096)
                if not chunk:
                    break
                received += chunk
                if b"\nready\n" in b"\n" + received:
                    return None
        return received.decode("utf-8", "replace")

    def stop(self):
        """Ends the stand-in by its process id and removes its folder."""
        if self.process is not None:
            if self.process.poll() is None:
                os.kill(self.process.pid, signal.SIGTERM)
            self.process.wait()
            self.process.stdout.close()
            self.process = None
        if self.folder is not None:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None

    def control(self, method, path, value=None):
        """(status, JSON answer) of a control command."""
        connection = http.client.HTTPConnection("127.0.0.1", self.control_port, timeout=CONTROL_TIMEOUT_S)
        try:
            body = None if value is None else json.dumps(value)
            connection.request(method, path, body=body, headers={"Content-Type": "application/json"})
            response = connection.getresponse()
            return response.status, json.loads(response.read() or b"null")
        finally:
            connection.close()

    def log(self):
        """The request log's records."""
        status, records = self.control("GET", "/_standin/log")
        if status != 200:
            raise RuntimeError("the log could not be read: %d" % status)
        return records


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    with MeetingServiceProcess() as service:
        for key in ("port", "control-port", "ca-file", "trust-bundle", "client-id"):
            print("%s %s" % (key, service.ready[key]), flush=True)
        try:
            signal.pause()
        except KeyboardInterrupt:
            pass
        finally:
            for record in service.log():
                print(json.dumps(record, sort_keys=True))
    return 0


if __name__ == "__main__":
    sys.exit(main())
