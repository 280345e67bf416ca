"""Canned failures: for a method and a path pattern, the next N answers are a preset instead of the
service's own. "hold" keeps an answer until the test releases it, so that a test can act while a request
is out, however long that takes."""

import fnmatch
import json
import threading

# How long "delay" holds an answer by default: past the application's 20 s request time-out.
DEFAULT_DELAY_S = 25
JSON_TYPE = "application/json"


def _errors(code, message):
    return json.dumps({"errors": [{"code": code, "message": message}]}).encode("utf-8")


# Preset -> (status, body) for the presets that replace the whole answer.
FIXED = {
    "access-denied": (403, _errors("access.denied", "The account has no access to this product")),
    "errors-200": (200, _errors("internal.error", "Something went wrong")),
    "server-error": (500, _errors("internal.error", "Internal server error")),
    "empty-200": (200, b""),
    "malformed-json": (200, b'{"meetingId": 123456789, "subject": '),
    "not-an-object": (200, b"[]"),
}
# Presets that work on the service's own answer.
SHAPED = ("wrong-types", "delay", "drop", "hold")
PRESETS = tuple(FIXED) + SHAPED


def wrong_types(value):
    """The answer with every top-level value of another JSON type."""
    if not isinstance(value, dict):
        return {"value": value}
    swapped = {}
    for key, item in value.items():
        if isinstance(item, bool):
            swapped[key] = "yes" if item else "no"
        elif isinstance(item, (int, float)):
            swapped[key] = str(item)
        elif isinstance(item, str):
            swapped[key] = 12345
        elif isinstance(item, dict):
            swapped[key] = [item]
        elif isinstance(item, list):
            swapped[key] = {"items": item}
        else:
            swapped[key] = False
    return swapped


class Failure:
    def __init__(self, method, pattern, preset, count, delay_s):
        self.method = method
        self.pattern = pattern
        self.preset = preset
        self.left = count
        self.delay_s = delay_s
        self.released = threading.Event()  # lets the answers a "hold" keeps go

    def describe(self):
        return {"method": self.method, "path": self.pattern, "preset": self.preset, "left": self.left,
                "seconds": self.delay_s}


class CannedFailures:
    """Thread-safe. The first armed failure that matches a request answers it and counts down."""

    def __init__(self):
        self.lock = threading.Lock()
        self.failures = []
        self.holds = []  # the "hold" failures not released yet

    def arm(self, method, pattern, preset, count=1, delay_s=DEFAULT_DELAY_S):
        """Raises ValueError for an unknown preset or a count below 1."""
        if preset not in PRESETS:
            raise ValueError("unknown preset %r; known: %s" % (preset, ", ".join(PRESETS)))
        if not isinstance(count, int) or count < 1:
            raise ValueError("count must be a whole number from 1")
        if not isinstance(delay_s, (int, float)) or delay_s < 0:
            raise ValueError("seconds must be a number from 0")
        failure = Failure(method.upper(), pattern, preset, count, delay_s)
        with self.lock:
            self.failures.append(failure)
            if preset == "hold":
                self.holds.append(failure)

    def take(self, method, path):
        """The failure that answers this request, counted down; None when none matches."""
        with self.lock:
            for failure in self.failures:
                if failure.method in (method, "*") and fnmatch.fnmatchcase(path, failure.pattern):
                    failure.left -= 1
                    if failure.left == 0:
                        self.failures.remove(failure)
                    return failure
        return None

    def describe(self):
        with self.lock:
            return [failure.describe() for failure in self.failures]

    def release(self):
        """Lets every answer held so far go, and those of the "hold" failures armed so far as they come;
        how many failures that released."""
        with self.lock:
            holds, self.holds = self.holds, []
        for failure in holds:
            failure.released.set()
        return len(holds)

    def clear(self):
        with self.lock:
            self.failures = []
        self.release()
