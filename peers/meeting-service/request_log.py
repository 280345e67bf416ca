"""The stand-in's request log: one JSON record per request, kept in memory for the control API and
appended to a file. Secrets never enter it: the values of codes, states, tokens, secrets, passwords,
access codes and private messages are written as "(secure)", and the Authorization header only as what it
counts as."""

import json
import threading
import time
from urllib.parse import parse_qsl, quote, urlsplit

SECURE = "(secure)"
# Query and body keys whose values are masked besides those containing one of SECRET_PARTS.
SECRET_KEYS = {"code", "state", "accesscode", "privatemessage"}
SECRET_PARTS = ("token", "secret", "password")
FORM_TYPE = "application/x-www-form-urlencoded"


def is_secret(key):
    folded = key.lower()
    return folded in SECRET_KEYS or any(part in folded for part in SECRET_PARTS)


def mask_value(value):
    """A JSON value with the values of every secret key masked, at any depth."""
    if isinstance(value, dict):
        return {key: SECURE if is_secret(key) else mask_value(item) for key, item in value.items()}
    if isinstance(value, list):
        return [mask_value(item) for item in value]
    return value


def mask_target(target):
    """The request target with the values of secret query keys masked."""
    parts = urlsplit(target)
    if not parts.query:
        return target
    pairs = parse_qsl(parts.query, keep_blank_values=True)
    query = "&".join("%s=%s" % (quote(key, safe=""), SECURE if is_secret(key) else quote(value, safe=""))
                     for key, value in pairs)
    return parts._replace(query=query, fragment="").geturl()


def mask_body(content_type, body):
    """The body as logged: its JSON value or its form fields with secrets masked, its length otherwise;
    None when there is none."""
    if not body:
        return None
    media = (content_type or "").split(";")[0].strip().lower()
    if media == FORM_TYPE:
        pairs = parse_qsl(body.decode("utf-8", "replace"), keep_blank_values=True)
        return {key: SECURE if is_secret(key) else value for key, value in pairs}
    try:
        return mask_value(json.loads(body))
    except ValueError:
        return {"bytes": len(body)}


class RequestLog:
    """Thread-safe; the file, when given, gets one line per record."""

    def __init__(self, path=None):
        self.path = path
        self.lock = threading.Lock()
        self.records = []

    def add(self, family, method, target, headers, body, authorization, status, canned=None):
        record = {
            "time": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime()),
            "family": family,
            "host": headers.get("Host"),
            "method": method,
            "path": mask_target(target),
            "contentType": headers.get("Content-Type"),
            "xTopic": headers.get("X-Topic"),
            "authorization": authorization,
            "body": mask_body(headers.get("Content-Type"), body),
            "status": status,
        }
        if canned is not None:
            record["canned"] = canned
        line = json.dumps(record, sort_keys=True)
        with self.lock:
            self.records.append(record)
            if self.path is not None:
                with open(self.path, "a", encoding="utf-8") as out:
                    out.write(line + "\n")

    def snapshot(self):
        with self.lock:
            return list(self.records)

    def clear(self):
        with self.lock:
            self.records = []
