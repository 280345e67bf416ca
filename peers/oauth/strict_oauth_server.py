"""A strict OAuth 2.0 authorization server for the tests: authorization, token and revocation
endpoints over TLS, and a plain-HTTP control port through which a test changes how it answers and
reads what it got.

The authorization endpoint ("/authorize", GET) knows one client and its registered redirect URI,
which a request must carry exactly, besides the two out-of-band URNs; response_type must be "code".
Consent is automatic: the answer is a 302 to the redirect URI with a code and the state. The
out-of-band URNs are answered with a 302 to the server's own page "/oauth/oob" instead. A code is
bound to its client and redirect URI, lives CODE_LIFETIME seconds and is good once: a second use
gets invalid_grant and revokes every token issued for it.

Every code, access token and refresh token it issues begins with MARKER, so that a test can look for
any of them in what the client logged.

The resource endpoints under "/api/" take one "Authorization: Bearer <access token>"; a token that is
unknown, expired or revoked gets 401 with 'Bearer error="invalid_token"' (RFC 6750 section 3.1), a
request without one 401 with a bare Bearer challenge:
  /api/me        GET: {"user": ...}; POST: {"user": ..., "sha256": hex digest of the body}
  /api/big       BIG_SIZE bytes of octet stream (byte i is i % 251)
  /api/scoped    403 insufficient_scope as JSON, with a Bearer challenge naming the error
  /api/bad       400 invalid_request as JSON; "/api/bad?text" the same bytes as text/plain
  /api/basic     401 with a Basic challenge only, whatever the request carries
  /api/auto-login  POST of {"targetUrl": ...}: {"url": ...}, an address that opens the target signed
                 in, or what the "auto_login" setting asks for
  /api/redirect  302 to "/landing" on the redirect listener, a second TLS port (printed as
                 "redirect port N") that answers every request 200 "landed" and logs it with
                 "listener": "redirect"

The token port is a free one, or the one --port names. Resource listeners (--resource ADDRESS=NAME,
repeatable) serve only "/api/..." on further loopback addresses at the token port, over the same token store; their log entries begin with "listener":
NAME and end with "sequence", the request's "X-Sequence" header (null without one).

Clients authenticate at the token endpoint with HTTP Basic only, with the known client id and an
empty secret. It grants "authorization_code", "password" and "refresh_token"; every other grant is
unsupported. The core, StrictOAuthServer, is importable so that other stand-ins can serve it too;
run as a program it listens on 127.0.0.1 and prints "token port N" and "control port N".

Control (JSON bodies, answers 200 with a JSON body):
  POST /config   {"rotate": bool, "expires_in": 0 | 1 | "absent" | null (default 3600),
                  "refresh_token": bool, "token_type": "Bearer" | "bearer" | "User" | "mac",
                  "deny": bool (the user refuses: error=access_denied, "User denied"),
                  "fragment": bool (every authorization redirect ends in "#_=_"),
                  "auto_login": "url" (default) | "empty" (200 without a body) | "forbidden" (a plain 403)}
  POST /once     {"status": int, "content_type": str | null, "body": str}: the next token or
                 revocation request gets this answer whatever it asks
  POST /revoke   revokes every token (server-side revocation)
  POST /expire   lets every code, access and refresh token expire; {"access_only": true}: the access
                 tokens alone
  POST /reject   {"count": N}: the next N resource requests get 401 invalid_token whatever they carry
  POST /reset    back to the start: default configuration, no tokens, empty log
  POST /kill     {"listener": NAME}: that resource listener stops listening and closes every
                 connection it accepted; it stays down until the server ends
  GET  /accepted {NAME: connections accepted, ...} for the token ("token") and resource listeners
  GET  /log      the requests received so far
"""

import argparse
import base64
import errno
import hashlib
import html
import json
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl, quote, urlsplit

from oauthlib.common import generate_token
from oauthlib.oauth2 import AccessDeniedError, FatalClientError, OAuth2Error, RequestValidator, Server

FORM_TYPE = "application/x-www-form-urlencoded"
DEFAULT_EXPIRES_IN = 3600
# The grants served; every other grant type answers unsupported_grant_type.
GRANTS = ("authorization_code", "password", "refresh_token")
KNOWN_SCOPES = ("read", "write", "profile")
DEFAULT_SCOPES = ["read"]
AUTHORIZE_PATH = "/authorize"
AUTO_LOGIN_PATH = "/api/auto-login"
OOB_PATH = "/oauth/oob"
OOB_URIS = ("urn:ietf:wg:oauth:2.0:oob", "urn:ietf:wg:oauth:2.0:oob:auto")
DEFAULT_REDIRECT_URI = "https://app.test/signed-in"
CODE_LIFETIME = 60
LOOPBACK = "127.0.0.1"
MARKER = "qdmark"
API_PREFIX = "/api/"
BIG_SIZE = 4 * 1024 * 1024
BIG_BODY = bytes(i % 251 for i in range(BIG_SIZE))


def marked_token(request=None):
    """A token of oauthlib's default kind, marked."""
    return MARKER + generate_token()


class Client:
    def __init__(self, client_id):
        self.client_id = client_id


class TokenStore:
    """Codes and tokens issued, each with its owner, its scopes and whether it still counts. A token
    remembers the code it descends from (None for the password grant), so that a reused code can take
    its tokens along."""

    def __init__(self):
        self.codes = {}  # code -> {"client_id", "redirect_uri", "user", "scopes", "deadline", "used", "reused"}
        self.access = {}  # token -> {"user", "scopes", "refresh", "code", "expired", "deadline"}
        self.refresh = {}  # token -> {"user", "scopes", "code", "expired"}
        self.revoked = set()  # access and refresh tokens that no longer count

    def revoke(self, token):
        """Revokes a token; a refresh token takes the access tokens made with it along (RFC 7009
        section 2.1)."""
        if self.refresh.pop(token, None) is not None:
            for access in [a for a, e in self.access.items() if e["refresh"] == token]:
                self.revoke(access)
            self.revoked.add(token)
        if self.access.pop(token, None) is not None:
            self.revoked.add(token)

    def revoke_code(self, code):
        for token in [t for t, e in list(self.access.items()) + list(self.refresh.items()) if e["code"] == code]:
            self.revoke(token)

    def revoke_all(self):
        for token in list(self.access) + list(self.refresh):
            self.revoke(token)


class StrictValidator(RequestValidator):
    def __init__(self, core):
        super().__init__()
        self.core = core

    def client_authentication_required(self, request, *args, **kwargs):
        return True

    def authenticate_client(self, request, *args, **kwargs):
        value = request.headers.get("Authorization", "")
        scheme, _, credentials = value.partition(" ")
        if scheme.lower() != "basic":
            return False
        try:
            decoded = base64.b64decode(credentials, validate=True).decode("utf-8")
        except ValueError:
            return False
        client_id, colon, secret = decoded.partition(":")
        if not colon or client_id != self.core.client_id or secret != "":
            return False
        request.client = Client(client_id)
        request.client_id = client_id
        return True

    def authenticate_client_id(self, client_id, request, *args, **kwargs):
        return False

    def validate_client_id(self, client_id, request, *args, **kwargs):
        if client_id != self.core.client_id:
            return False
        request.client = Client(client_id)
        return True

    def validate_redirect_uri(self, client_id, redirect_uri, request, *args, **kwargs):
        return self.core.redirect_allowed(redirect_uri)

    def get_default_redirect_uri(self, client_id, request, *args, **kwargs):
        # No default: the redirect URI is required, so that the token request must repeat it.
        return None

    def validate_response_type(self, client_id, response_type, client, request, *args, **kwargs):
        return response_type == "code"

    def save_authorization_code(self, client_id, code, request, *args, **kwargs):
        # The redirect is built from this same grant afterwards, so the marked code is what it carries.
        code["code"] = marked_token()
        with self.core.lock:
            self.core.tokens.codes[code["code"]] = {
                "client_id": client_id, "redirect_uri": request.redirect_uri, "user": request.user,
                "scopes": list(request.scopes or []), "deadline": time.monotonic() + CODE_LIFETIME,
                "used": False, "reused": False}

    def validate_code(self, client_id, code, client, request, *args, **kwargs):
        with self.core.lock:
            entry = self.core.tokens.codes.get(code)
            if entry is None or entry["client_id"] != client_id:
                return False
            if entry["used"]:
                # A second use: refused, and what the first one got is revoked (RFC 6749 section 4.1.2).
                entry["reused"] = True
                self.core.tokens.revoke_code(code)
                return False
            if entry["deadline"] is None or time.monotonic() >= entry["deadline"]:
                return False
            # Spent as it is presented, so that two requests racing with one code cannot both win.
            entry["used"] = True
            request.user = entry["user"]
            request.scopes = list(entry["scopes"])
            return True

    def confirm_redirect_uri(self, client_id, code, redirect_uri, client, request, *args, **kwargs):
        with self.core.lock:
            entry = self.core.tokens.codes.get(code)
            return entry is not None and entry["redirect_uri"] == redirect_uri

    def invalidate_authorization_code(self, client_id, code, request, *args, **kwargs):
        # Kept, marked used by validate_code, so that a reuse is recognised and revokes its tokens.
        pass

    def validate_grant_type(self, client_id, grant_type, client, request, *args, **kwargs):
        return grant_type in GRANTS

    def validate_scopes(self, client_id, scopes, client, request, *args, **kwargs):
        return all(scope in KNOWN_SCOPES for scope in scopes)

    def get_default_scopes(self, client_id, request, *args, **kwargs):
        return list(DEFAULT_SCOPES)

    def validate_user(self, username, password, client, request, *args, **kwargs):
        if (username, password) not in self.core.users:
            return False
        request.user = username
        return True

    def validate_refresh_token(self, refresh_token, client, request, *args, **kwargs):
        with self.core.lock:
            entry = self.core.tokens.refresh.get(refresh_token)
            if entry is None or entry["expired"]:
                return False
            request.user = entry["user"]
            request.code = entry["code"]
            return True

    def get_original_scopes(self, refresh_token, request, *args, **kwargs):
        with self.core.lock:
            return list(self.core.tokens.refresh[refresh_token]["scopes"])

    def is_within_original_scope(self, request_scopes, refresh_token, request, *args, **kwargs):
        return False

    def rotate_refresh_token(self, request):
        with self.core.lock:
            return self.core.config["rotate"]

    def save_bearer_token(self, token, request, *args, **kwargs):
        scopes = list(request.scopes or [])
        code = getattr(request, "code", None)
        with self.core.lock:
            store = self.core.tokens
            refresh = token.get("refresh_token")
            if refresh is not None:
                if request.refresh_token and refresh != request.refresh_token:
                    store.refresh.pop(request.refresh_token, None)
                store.refresh[refresh] = {"user": request.user, "scopes": scopes, "code": code, "expired": False}
            lifetime = self.core.config["expires_in"]
            lifetime = lifetime if isinstance(lifetime, int) else DEFAULT_EXPIRES_IN
            store.access[token["access_token"]] = {
                "user": request.user, "scopes": scopes, "refresh": refresh, "code": code, "expired": False,
                "deadline": time.monotonic() + lifetime}
            # A reuse that came while this first use was under way revokes what it gets.
            if code is not None and store.codes.get(code, {}).get("reused"):
                store.revoke_code(code)

    def revoke_token(self, token, token_type_hint, request, *args, **kwargs):
        with self.core.lock:
            self.core.tokens.revoke(token)


class StrictOAuthServer:
    """What both ports serve, without the sockets: answers an authorization, token or revocation
    request and a control command. Thread-safe."""

    def __init__(self, client_id="palvo-test", users=(("user", "secret word"),),
                 redirect_uris=(DEFAULT_REDIRECT_URI,), loopback_any_port=False):
        """redirect_uris are the client's registered redirect URIs; with loopback_any_port, one of them
        on http://127.0.0.1 also matches on any port (RFC 8252 section 7.3)."""
        self.client_id = client_id
        self.users = set(users)
        # The user who consents at the authorization endpoint when the caller names none.
        self.consenting_user = users[0][0] if users else None
        self.redirect_uris = tuple(redirect_uris)
        self.loopback_any_port = loopback_any_port
        self.lock = threading.Lock()
        self.validator = StrictValidator(self)
        self.oauth = Server(self.validator, token_expires_in=DEFAULT_EXPIRES_IN, token_generator=marked_token,
                            refresh_token_generator=marked_token)
        # The redirect listener's port, once it listens; "/api/redirect" points there.
        self.redirect_port = None
        # The token and resource listeners by name, once they listen; "/kill" and "/accepted" read them.
        self.listeners = {}
        self.reset()

    def reset(self):
        with self.lock:
            self.config = {"rotate": False, "expires_in": None, "refresh_token": True, "token_type": "Bearer",
                           "deny": False, "fragment": False, "auto_login": "url"}
            self.once = None
            self.reject = 0
            self.tokens = TokenStore()
            self.log = []

    def redirect_allowed(self, uri):
        """Whether uri may be the redirect URI of an authorization request."""
        if uri in OOB_URIS or uri in self.redirect_uris:
            return True
        if not self.loopback_any_port:
            return False
        try:
            parts = urlsplit(uri)
            parts.port
        except ValueError:
            return False
        # The address as written, so that user information or another spelling of the host is refused.
        if parts.scheme != "http" or parts.port is None or parts.netloc != "%s:%d" % (LOOPBACK, parts.port):
            return False
        portless = parts._replace(netloc=LOOPBACK).geturl()
        return portless in self.redirect_uris

    def check_bearer(self, token):
        """What an access token presented to a resource counts as, "valid", "expired", "revoked" or
        "unknown", and its user (None unless valid)."""
        with self.lock:
            entry = self.tokens.access.get(token)
            if entry is not None:
                if entry["expired"] or time.monotonic() >= entry["deadline"]:
                    return "expired", None
                return "valid", entry["user"]
            return ("revoked" if token in self.tokens.revoked else "unknown"), None

    # Endpoints.

    def authorize(self, uri, headers, user=None, deny=None):
        """Answers a GET of the authorization endpoint, with automatic consent by user (the consenting
        user when None), or a refusal when deny holds (the "deny" setting when None): (status, headers,
        body). uri is the whole address requested, headers a list of (name, value) pairs as received."""
        query = urlsplit(uri).query
        with self.lock:
            self.log.append({"path": urlsplit(uri).path, "authorization": [], "content_type": [],
                             "fields": parse_qsl(query, keep_blank_values=True)})
            config = dict(self.config)
        flat = {name: value for name, value in headers}
        try:
            scopes, credentials = self.oauth.validate_authorization_request(uri, "GET", None, flat)
            if config["deny"] if deny is None else deny:
                raise AccessDeniedError(description="User denied", request=credentials["request"])
            credentials.pop("request")
            credentials["user"] = user or self.consenting_user
            reply_headers, _, _ = self.oauth.create_authorization_response(uri, "GET", None, flat, scopes,
                                                                           credentials)
            location = reply_headers["Location"]
        except FatalClientError as error:
            # A client or redirect URI that does not check out is never redirected to (RFC 6749 4.1.2.1).
            return self._error(400, error.error, error.description)
        except OAuth2Error as error:
            location = error.in_uri(error.redirect_uri)
        base, _, query = location.partition("?")
        if base in OOB_URIS:
            origin = urlsplit(uri)
            location = "%s://%s%s?%s" % (origin.scheme, origin.netloc, OOB_PATH, query)
        if config["fragment"]:
            location += "#_=_"
        return 302, [("Location", location)], b""

    @staticmethod
    def oob_page(uri):
        """The page an out-of-band redirect lands on: it shows what the query holds."""
        fields = parse_qsl(urlsplit(uri).query, keep_blank_values=True)
        text = " ".join("%s=%s" % pair for pair in fields if pair[0] in ("code", "error"))
        body = ("<html><head><title>%s</title></head><body>%s</body></html>" % (html.escape(text),
                                                                                html.escape(text)))
        return 200, [("Content-Type", "text/html; charset=utf-8")], body.encode("utf-8")

    def answer(self, path, uri, headers, body):
        """Answers a request to the token ("/token") or revocation ("/revoke") endpoint: (status,
        headers, body). headers is a list of (name, value) pairs as received."""
        fields = parse_qsl(body.decode("utf-8", "replace"), keep_blank_values=True)
        authorizations = [value for name, value in headers if name.lower() == "authorization"]
        content_types = [value for name, value in headers if name.lower() == "content-type"]
        with self.lock:
            self.log.append({"path": path, "authorization": authorizations, "content_type": content_types,
                             "fields": fields})
            once, self.once = self.once, None
        if once is not None:
            reply_headers = [] if once.get("content_type") is None else [("Content-Type", once["content_type"])]
            return once["status"], reply_headers, once.get("body", "").encode("utf-8")
        if path not in ("/token", "/revoke"):
            return 404, [("Content-Type", "text/plain")], b"not found"
        if len(authorizations) > 1 or content_types != [FORM_TYPE]:
            return self._error(400, "invalid_request", "one Authorization and a form body are required")
        flat = {name: value for name, value in headers}
        if path == "/token" and dict(fields).get("grant_type") not in GRANTS:
            return self._error(400, "unsupported_grant_type", "the grant type is not served")
        if path == "/token":
            reply_headers, reply, status = self.oauth.create_token_response(uri, "POST", body, flat)
            if status == 200:
                reply = self._shape_token(json.loads(reply))
        else:
            reply_headers, reply, status = self.oauth.create_revocation_response(uri, "POST", body, flat)
        reply_headers = [(n, v) for n, v in reply_headers.items() if n.lower() != "www-authenticate"]
        if status == 401:
            error = json.loads(reply).get("error", "invalid_client")
            reply_headers.append(("WWW-Authenticate", 'Basic realm="oauth", error="%s"' % error))
        return status, reply_headers, reply.encode("utf-8")

    def resource(self, method, uri, headers, body, listener=None):
        """Answers a request to a resource under "/api/": (status, headers, body). listener names the
        resource listener it came to (None: the token listener)."""
        parts = urlsplit(uri)
        authorizations = [value for name, value in headers if name.lower() == "authorization"]
        entry = {"path": parts.path, "authorization": authorizations, "content_type": [], "fields": []}
        if listener is not None:
            sequences = [value for name, value in headers if name.lower() == "x-sequence"]
            entry = dict({"listener": listener}, **entry, sequence=sequences[0] if sequences else None)
        with self.lock:
            self.log.append(entry)
            rejected, self.reject = self.reject > 0, max(self.reject - 1, 0)
        if parts.path == "/api/basic":
            return 401, [("WWW-Authenticate", 'Basic realm="api"')], b""
        scheme, _, token = authorizations[0].partition(" ") if len(authorizations) == 1 else ("", "", "")
        if scheme.lower() != "bearer" or not token:
            return 401, [("WWW-Authenticate", 'Bearer realm="api"')], b""
        state, user = self.check_bearer(token)
        if rejected or state != "valid":
            challenge = 'Bearer realm="api", error="invalid_token", error_description="The access token is %s"'
            return 401, [("WWW-Authenticate", challenge % ("rejected" if rejected else state))], b""
        if parts.path == "/api/me":
            reply = {"user": user}
            if method == "POST":
                reply["sha256"] = hashlib.sha256(body).hexdigest()
            return 200, [("Content-Type", "application/json")], json.dumps(reply).encode("utf-8")
        if parts.path == "/api/big":
            return 200, [("Content-Type", "application/octet-stream")], BIG_BODY
        if parts.path == "/api/scoped":
            reply = {"error": "insufficient_scope", "error_description": "The request needs write access",
                     "scope": "write"}
            return 403, [("Content-Type", "application/json"),
                         ("WWW-Authenticate", 'Bearer realm="api", error="insufficient_scope"')], \
                json.dumps(reply).encode("utf-8")
        if parts.path == "/api/bad":
            status, reply_headers, reply = self._error(400, "invalid_request", "The id is missing")
            if parts.query == "text":
                reply_headers = [("Content-Type", "text/plain")]
            return status, reply_headers, reply
        if parts.path == "/api/redirect":
            host = parts.hostname or "server.test"
            return 302, [("Location", "https://%s:%d/landing" % (host, self.redirect_port))], b""
        if parts.path == AUTO_LOGIN_PATH and method == "POST":
            return self._auto_login(body)
        return 404, [("Content-Type", "text/plain")], b"not found"

    def _auto_login(self, body):
        """The answer to an authorised auto-login request, as the "auto_login" setting asks."""
        with self.lock:
            setting = self.config["auto_login"]
        try:
            target = json.loads(body.decode("utf-8"))["targetUrl"]
        except (ValueError, KeyError, TypeError):
            return self._error(400, "invalid_request", "targetUrl is required")
        if setting == "forbidden":
            return 403, [("Content-Type", "text/plain")], b"auto-login is not allowed"
        if setting == "empty":
            return 200, [("Content-Type", "application/json")], b""
        url = "https://server.test/signed-in?target=%s" % quote(target, safe="")
        return 200, [("Content-Type", "application/json")], json.dumps({"url": url}).encode("utf-8")

    def landing(self, uri, headers):
        """Answers any request to the redirect listener: (status, headers, body)."""
        authorizations = [value for name, value in headers if name.lower() == "authorization"]
        with self.lock:
            self.log.append({"listener": "redirect", "path": urlsplit(uri).path, "authorization": authorizations,
                             "content_type": [], "fields": []})
        return 200, [("Content-Type", "text/plain")], b"landed"

    def _shape_token(self, token):
        with self.lock:
            config = dict(self.config)
        if not config["refresh_token"]:
            token.pop("refresh_token", None)
        if config["expires_in"] == "absent":
            token.pop("expires_in", None)
        elif config["expires_in"] is not None:
            token["expires_in"] = config["expires_in"]
        token["token_type"] = config["token_type"]
        return json.dumps(token)

    @staticmethod
    def _error(status, error, description):
        body = json.dumps({"error": error, "error_description": description}).encode("utf-8")
        return status, [("Content-Type", "application/json")], body

    # Control.

    def control(self, method, path, body):
        """Runs a control command: (status, JSON text)."""
        data = json.loads(body or b"{}")
        if method == "POST" and path == "/kill":
            listener = self.listeners.get(data.get("listener"))
            if listener is None or listener.name == "token":
                return 404, "{}"
            listener.kill()
            return 200, "{}"
        with self.lock:
            if method == "GET" and path == "/log":
                return 200, json.dumps(self.log)
            if method == "GET" and path == "/accepted":
                return 200, json.dumps({name: server.accepted for name, server in self.listeners.items()})
            if method != "POST":
                return 405, "{}"
            if path == "/config":
                unknown = set(data) - set(self.config)
                if unknown:
                    return 400, json.dumps({"unknown": sorted(unknown)})
                self.config.update(data)
            elif path == "/once":
                self.once = data
            elif path == "/revoke":
                self.tokens.revoke_all()
            elif path == "/reject":
                self.reject = int(data.get("count", 0))
            elif path == "/expire":
                access_only = bool(data.get("access_only", False))
                for entry in list(self.tokens.access.values()) + ([] if access_only else
                                                                   list(self.tokens.refresh.values())):
                    entry["expired"] = True
                for entry in [] if access_only else self.tokens.codes.values():
                    entry["deadline"] = None
            elif path != "/reset":
                return 404, "{}"
        if path == "/reset":
            self.reset()
        return 200, "{}"


def _handler(core, serve):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def _body(self):
            length = int(self.headers.get("Content-Length") or 0)
            return self.rfile.read(length) if length > 0 else b""

        def _reply(self, status, headers, body):
            self.send_response(status)
            for name, value in headers:
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            serve(self, "GET")

        def do_POST(self):
            serve(self, "POST")

        def log_message(self, format, *args):
            pass

    return Handler


def serve_token(handler, method):
    core = handler.server.core
    uri = "https://%s%s" % (handler.headers.get("Host", "server.test"), handler.path)
    path = urlsplit(handler.path).path
    if method == "GET" and path in (AUTHORIZE_PATH, OOB_PATH):
        if path == AUTHORIZE_PATH:
            handler._reply(*core.authorize(uri, list(handler.headers.items())))
        else:
            handler._reply(*core.oob_page(uri))
        return
    if path.startswith(API_PREFIX):
        handler._reply(*core.resource(method, uri, list(handler.headers.items()), handler._body()))
        return
    if method != "POST":
        handler._reply(405, [("Content-Type", "text/plain")], b"POST only")
        return
    status, headers, body = core.answer(handler.path, uri, list(handler.headers.items()), handler._body())
    handler._reply(status, headers, body)


def serve_resource(handler, method):
    uri = "https://%s%s" % (handler.headers.get("Host", "server.test"), handler.path)
    body = handler._body()
    if not urlsplit(handler.path).path.startswith(API_PREFIX):
        handler._reply(404, [("Content-Type", "text/plain")], b"not found")
        return
    core = handler.server.core
    handler._reply(*core.resource(method, uri, list(handler.headers.items()), body, handler.server.name))


def serve_landing(handler, method):
    uri = "https://%s%s" % (handler.headers.get("Host", "server.test"), handler.path)
    handler._body()
    handler._reply(*handler.server.core.landing(uri, list(handler.headers.items())))


def serve_control(handler, method):
    status, body = handler.server.core.control(method, handler.path, handler._body())
    handler._reply(status, [("Content-Type", "application/json")], body.encode("utf-8"))


class Listener(ThreadingHTTPServer):
    """A listener that counts and keeps the connections it accepts, so that kill can close them."""

    daemon_threads = True

    def __init__(self, address, handler, name):
        super().__init__(address, handler)
        self.name = name
        self.accepted = 0
        self.connections = set()
        self.connections_lock = threading.Lock()

    def get_request(self):
        connection, address = super().get_request()
        with self.connections_lock:
            self.accepted += 1
            self.connections.add(connection)
        return connection, address

    def shutdown_request(self, request):
        with self.connections_lock:
            self.connections.discard(request)
        super().shutdown_request(request)

    def kill(self):
        """Stops listening and cuts every connection still open, as a server that dies does."""
        self.shutdown()
        self.server_close()
        with self.connections_lock:
            connections, self.connections = self.connections, set()
        for connection in connections:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            connection.close()


def listen(core, serve, context=None, address=("127.0.0.1", 0), name=None):
    server = Listener(address, _handler(core, serve), name)
    server.core = core
    if context is not None:
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# Attempts at a token port that is free on every resource address too.
PORT_ATTEMPTS = 20


def listen_shared_port(core, context, resources, port=0):
    """The token listener on LOOPBACK and a resource listener on each (address, name) of resources,
    all at port (0: one free on every address): [token listener, resource listeners...]."""
    for _ in range(PORT_ATTEMPTS if port == 0 else 1):
        token = Listener((LOOPBACK, port), _handler(core, serve_token), "token")
        port = token.server_address[1]
        servers = [token]
        try:
            for address, name in resources:
                servers.append(Listener((address, port), _handler(core, serve_resource), name))
        except OSError as error:
            for server in servers:
                server.server_close()
            if error.errno != errno.EADDRINUSE or port != 0:
                raise
            continue
        for server in servers:
            server.core = core
            server.socket = context.wrap_socket(server.socket, server_side=True)
            core.listeners[server.name] = server
            threading.Thread(target=server.serve_forever, daemon=True).start()
        return servers
    raise OSError(errno.EADDRINUSE, "no port free on every resource address")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cert", required=True, help="PEM chain of the server certificate")
    parser.add_argument("--key", required=True, help="PEM private key")
    parser.add_argument("--client-id", default="palvo-test")
    parser.add_argument("--redirect-uri", default=DEFAULT_REDIRECT_URI, help="the client's registered redirect URI")
    parser.add_argument("--port", type=int, default=0, help="the token port (0: a free one)")
    parser.add_argument("--resource", action="append", default=[], metavar="ADDRESS=NAME",
                        help="a resource listener on ADDRESS at the token port, logged as NAME")
    arguments = parser.parse_args()
    resources = [tuple(value.split("=", 1)) for value in arguments.resource]
    if any(len(pair) != 2 or not pair[1] or pair[1] == "token" for pair in resources):
        parser.error("--resource takes ADDRESS=NAME, NAME not \"token\"")
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(arguments.cert, arguments.key)
    core = StrictOAuthServer(client_id=arguments.client_id, redirect_uris=(arguments.redirect_uri,))
    landing = listen(core, serve_landing, context)
    core.redirect_port = landing.server_address[1]
    token = listen_shared_port(core, context, resources, arguments.port)[0]
    control = listen(core, serve_control)
    print("redirect port %d" % core.redirect_port, flush=True)
    print("token port %d" % token.server_address[1], flush=True)
    print("control port %d" % control.server_address[1], flush=True)
    # Runs until stopped; the test ends it with a signal.
    threading.Event().wait()


if __name__ == "__main__":
    sys.exit(main())
