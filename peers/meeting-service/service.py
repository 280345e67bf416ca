"""What the stand-in's HTTPS port answers, without the sockets: the OAuth paths over the strict server's
core, the sign-in pages, the REST resources behind the bearer check, the report path and the small
pages; canned failures in front of them all, and one log record per request. Also runs the control
commands. Thread-safe."""

import json
import os
import secrets
import sys
import threading
from urllib.parse import parse_qsl, urlencode, urlsplit

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "oauth"))
from strict_oauth_server import StrictOAuthServer  # noqa: E402

import canned  # noqa: E402
import pages  # noqa: E402
import resources  # noqa: E402
from request_log import RequestLog  # noqa: E402

AUTHORIZE_PATH = "/oauth/v1.1/authorize"
CONSENT_PATH = "/oauth/v1.1/consent"
TOKEN_PATH = "/oauth/v1.1/access_token"
REVOKE_PATH = "/oauth/v1.1/revoke"
ME_PATH = "/admin/rest/v1/me"
SETTINGS_PATH = "/PLV/rest/v2/settings"
MEETINGS_PATH = "/PLV/rest/v2/meetings"
REPORT_PATH = "/report/v1"
REST_PREFIXES = ("/admin/rest/", "/PLV/rest/")
# The redirect URI the application registers: on any port of the loopback address, or on the content host.
LOOPBACK_REDIRECT = "http://127.0.0.1" + pages.SIGNED_IN_PATH
SIGN_IN_OUTCOMES = ("grant", "deny", "drop-state", "change-state", "neither")
# Settings of the core that the control API passes on.
OAUTH_SETTINGS = ("rotate", "expires_in", "refresh_token")
JSON_TYPE = "application/json"
HTML_TYPE = "text/html; charset=utf-8"


class Answer:
    def __init__(self, status, headers=(), body=b"", delay_s=None, drop=False):
        self.status = status
        self.headers = list(headers)
        self.body = body
        self.delay_s = delay_s  # hold the answer this long first
        self.drop = drop  # close the connection halfway through the answer
        self.hold = None  # a threading.Event: hold the answer until it is set


def json_answer(status, value, headers=()):
    if value is None:
        return Answer(status, headers)
    return Answer(status, [("Content-Type", JSON_TYPE)] + list(headers), json.dumps(value).encode("utf-8"))


def html_answer(status, body):
    return Answer(status, [("Content-Type", HTML_TYPE)], body)


class MeetingService:
    def __init__(self, client_id, content_host, log_path=None):
        self.core = StrictOAuthServer(client_id=client_id, users=(),
                                      redirect_uris=(LOOPBACK_REDIRECT, "https://" + content_host + pages.SIGNED_IN_PATH),
                                      loopback_any_port=True)
        self.account = resources.Account()
        self.failures = canned.CannedFailures()
        self.log = RequestLog(log_path)
        self.lock = threading.Lock()
        self.outcome = "grant"
        self.pending = {}  # sign-in request id -> {"query", "email", "deny"}

    # The HTTPS port.

    def handle(self, method, target, headers, body, family):
        """Answers one request; headers is an email.message.Message (as http.server gives it)."""
        path = urlsplit(target).path
        authorization, user = self._authorization(headers)
        failure = self.failures.take(method, path)
        if failure is not None and failure.preset in canned.FIXED:
            status, text = canned.FIXED[failure.preset]
            answer = Answer(status, [("Content-Type", JSON_TYPE)] if text else [], text)
        else:
            answer = self._route(method, target, path, headers, body, authorization, user)
            if failure is not None:
                self._shape(answer, failure)
        self.log.add(family, method, target, headers, body, authorization, answer.status,
                     None if failure is None else failure.preset)
        return answer

    def refuse(self, status, method, target, headers, family):
        """Answers a request whose body was not read (too large or malformed)."""
        code = "request.too.large" if status == 413 else "bad.request"
        answer = json_answer(*resources.errors(status, code, "The request body was refused"))
        authorization, _ = self._authorization(headers)
        self.log.add(family, method, target, headers, None, authorization, status)
        return answer

    def _authorization(self, headers):
        value = headers.get("Authorization")
        if value is None:
            return "none", None
        scheme, _, token = value.strip().partition(" ")
        if scheme.lower() != "bearer":
            return "other-scheme", None
        return self.core.check_bearer(token.strip())

    @staticmethod
    def _shape(answer, failure):
        if failure.preset == "delay":
            answer.delay_s = failure.delay_s
        elif failure.preset == "hold":
            answer.hold = failure.released
        elif failure.preset == "drop":
            answer.drop = True
        elif failure.preset == "wrong-types":
            try:
                value = json.loads(answer.body)
            except ValueError:
                value = {}
            answer.headers = [(n, v) for n, v in answer.headers if n.lower() != "content-type"]
            answer.headers.append(("Content-Type", JSON_TYPE))
            answer.body = json.dumps(canned.wrong_types(value)).encode("utf-8")

    def _route(self, method, target, path, headers, body, authorization, user):
        host = headers.get("Host", "localhost")
        if path in (AUTHORIZE_PATH, pages.SIGN_IN_PATH, CONSENT_PATH):
            return self._sign_in(method, target, path, host, headers, body)
        if path in (TOKEN_PATH, REVOKE_PATH) and method == "POST":
            core_path = "/token" if path == TOKEN_PATH else "/revoke"
            status, reply_headers, reply = self.core.answer(core_path, "https://%s%s" % (host, target),
                                                            list(headers.items()), body)
            return Answer(status, reply_headers, reply)
        if path.startswith(REST_PREFIXES):
            if authorization != "valid":
                challenge = 'Bearer error="invalid_token"' if authorization in ("expired", "revoked", "unknown") \
                    else "Bearer"
                return json_answer(*resources.errors(401, "invalid.token", "A valid access token is required"),
                                   headers=[("WWW-Authenticate", challenge)])
            return json_answer(*self._rest(method, path, body, user))
        if path == REPORT_PATH and method == "POST":
            return json_answer(*resources.report(headers.get("X-Topic")))
        if method == "GET":
            page = pages.static_page(path)
            if page is not None:
                return html_answer(200, page)
        return json_answer(*resources.errors(404, "not.found", "No such resource"))

    def _rest(self, method, path, body, user):
        if path == ME_PATH and method == "GET":
            return self.account.me(user)
        if path == SETTINGS_PATH and method == "GET":
            return self.account.settings()
        if path == MEETINGS_PATH and method == "POST":
            return self.account.create(body)
        if path.startswith(MEETINGS_PATH + "/"):
            meeting_id = path[len(MEETINGS_PATH) + 1:]
            if method == "PUT":
                return self.account.update(meeting_id, body)
            if method == "DELETE":
                return self.account.delete(meeting_id)
        return resources.errors(404, "not.found", "No such resource")

    # Sign-in: the form, its post, and the consent address that hands over to the core.

    def _sign_in(self, method, target, path, host, headers, body):
        if path == AUTHORIZE_PATH and method == "GET":
            request_id = secrets.token_urlsafe(16)
            with self.lock:
                self.pending[request_id] = {"query": urlsplit(target).query, "email": None, "deny": False}
            return html_answer(200, pages.sign_in_form(request_id))
        if path == pages.SIGN_IN_PATH and method == "POST":
            fields = dict(parse_qsl(body.decode("utf-8", "replace"), keep_blank_values=True))
            email = fields.get("emailAddress", "").strip()
            with self.lock:
                pending = self.pending.get(fields.get("request", ""))
                if pending is None or not email:
                    return html_answer(400, pages.page("Sign-in failed", "<p>Unknown request or no e-mail.</p>"))
                pending["email"] = email
                pending["deny"] = fields.get("decision") == "deny"
            location = "https://%s%s?%s" % (host, CONSENT_PATH, urlencode({"request": fields["request"]}))
            return Answer(302, [("Location", location)])
        if path == CONSENT_PATH and method == "GET":
            request_id = dict(parse_qsl(urlsplit(target).query)).get("request", "")
            with self.lock:
                pending = self.pending.get(request_id)
                if pending is None or pending["email"] is None:
                    return html_answer(400, pages.page("Sign-in failed", "<p>Unknown request.</p>"))
                del self.pending[request_id]
                outcome = self.outcome
            uri = "https://%s%s?%s" % (host, AUTHORIZE_PATH, pending["query"])
            # The user's own refusal, or the one control asked for.
            deny = True if pending["deny"] else None
            status, reply_headers, reply = self.core.authorize(uri, list(headers.items()), user=pending["email"],
                                                               deny=deny)
            return Answer(status, [self._with_outcome(pair, outcome) for pair in reply_headers], reply)
        return json_answer(*resources.errors(405, "method.not.allowed", "Method not allowed"))

    @staticmethod
    def _with_outcome(header, outcome):
        """The core's Location made into the sign-in outcome asked for."""
        name, value = header
        if name != "Location" or outcome in ("grant", "deny"):
            return header
        address, _, fragment = value.partition("#")
        base, _, query = address.partition("?")
        pairs = parse_qsl(query, keep_blank_values=True)
        if outcome == "drop-state":
            pairs = [(k, v) for k, v in pairs if k != "state"]
        elif outcome == "change-state":
            pairs = [(k, "changed-" + v if k == "state" else v) for k, v in pairs]
        else:
            pairs = [(k, v) for k, v in pairs if k not in ("code", "error", "error_description")]
        value = base + ("?" + urlencode(pairs) if pairs else "") + ("#" + fragment if fragment else "")
        return name, value

    # Control.

    def control(self, method, path, body):
        """Runs a control command: (status, JSON value)."""
        try:
            data = json.loads(body or b"{}")
        except ValueError:
            return 400, {"error": "the body is not JSON"}
        if method == "GET":
            readers = {"/_standin/log": self.log.snapshot, "/_standin/failures": self.failures.describe,
                       "/_standin/template": self.account.describe_template,
                       "/_standin/profile": self.account.describe_profile}
            return (200, readers[path]()) if path in readers else (404, {"error": "unknown command"})
        if method != "POST":
            return 405, {"error": "GET or POST"}
        if not isinstance(data, dict):
            return 400, {"error": "the body is not an object"}
        try:
            return self._command(path, data)
        except (ValueError, KeyError, TypeError) as error:
            return 400, {"error": str(error)}

    def _command(self, path, data):
        if path == "/_standin/reset":
            self.core.reset()
            self.account.reset()
            self.failures.clear()
            self.log.clear()
            with self.lock:
                self.outcome = "grant"
                self.pending = {}
        elif path == "/_standin/template":
            self.account.set_template(data)
        elif path == "/_standin/profile":
            self.account.set_profile(data)
        elif path == "/_standin/fail":
            self.failures.arm(data["method"], data["path"], data["preset"], data.get("count", 1),
                              data.get("seconds", canned.DEFAULT_DELAY_S))
        elif path == "/_standin/release":
            return 200, {"released": self.failures.release()}
        elif path == "/_standin/signin":
            outcome = data["outcome"]
            if outcome not in SIGN_IN_OUTCOMES:
                raise ValueError("outcome is one of %s" % ", ".join(SIGN_IN_OUTCOMES))
            with self.lock:
                self.outcome = outcome
            self._core_control("/config", {"deny": outcome == "deny"})
        elif path == "/_standin/oauth":
            unknown = set(data) - set(OAUTH_SETTINGS)
            if unknown:
                raise ValueError("unknown settings: %s" % ", ".join(sorted(unknown)))
            self._core_control("/config", data)
        elif path in ("/_standin/expire", "/_standin/revoke"):
            self._core_control(path[len("/_standin"):], {})
        else:
            return 404, {"error": "unknown command"}
        return 200, {}

    def _core_control(self, path, data):
        status, text = self.core.control("POST", path, json.dumps(data).encode("utf-8"))
        if status != 200:
            raise ValueError(text)
