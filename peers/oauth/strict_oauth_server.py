"""A strict OAuth 2.0 authorization server for the tests: token and revocation endpoints over TLS,
and a plain-HTTP control port through which a test changes how it answers and reads what it got.

Clients authenticate with HTTP Basic only, with a known client id and an empty secret. The token
endpoint grants "password" and "refresh_token"; every other grant is unsupported. The core,
StrictOAuthServer, is importable so that other stand-ins can serve it too; run as a program it
listens on 127.0.0.1 and prints "token port N" and "control port N".

Control (JSON bodies, answers 200 with a JSON body):
  POST /config   {"rotate": bool, "expires_in": 0 | 1 | "absent" | null (default 3600),
                  "refresh_token": bool, "token_type": "Bearer" | "bearer" | "User" | "mac"}
  POST /once     {"status": int, "content_type": str | null, "body": str}: the next token or
                 revocation request gets this answer whatever it asks
  POST /revoke   drops every token (server-side revocation)
  POST /expire   lets every access and refresh token expire
  POST /reset    back to the start: default configuration, no tokens, empty log
  GET  /log      the requests received so far
"""

import argparse
import base64
import json
import secrets
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl

from oauthlib.oauth2 import RequestValidator, Server

FORM_TYPE = "application/x-www-form-urlencoded"
DEFAULT_EXPIRES_IN = 3600
# The grants served; every other grant type answers unsupported_grant_type.
GRANTS = ("password", "refresh_token")
KNOWN_SCOPES = ("read", "write", "profile")
DEFAULT_SCOPES = ["read"]


class Client:
    def __init__(self, client_id):
        self.client_id = client_id


class TokenStore:
    """Tokens issued, each with its owner, its scopes and whether it still counts."""

    def __init__(self):
        self.access = {}  # token -> {"user", "scopes", "refresh", "expired"}
        self.refresh = {}  # token -> {"user", "scopes", "expired"}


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
        with self.core.lock:
            refresh = token.get("refresh_token")
            if refresh is not None:
                if request.refresh_token and refresh != request.refresh_token:
                    self.core.tokens.refresh.pop(request.refresh_token, None)
                self.core.tokens.refresh[refresh] = {"user": request.user, "scopes": scopes, "expired": False}
            self.core.tokens.access[token["access_token"]] = {
                "user": request.user, "scopes": scopes, "refresh": refresh, "expired": False}

    def revoke_token(self, token, token_type_hint, request, *args, **kwargs):
        with self.core.lock:
            # A refresh token takes the access tokens made with it along (RFC 7009 section 2.1).
            if self.core.tokens.refresh.pop(token, None) is not None:
                for access in [a for a, e in self.core.tokens.access.items() if e["refresh"] == token]:
                    del self.core.tokens.access[access]
            self.core.tokens.access.pop(token, None)


class StrictOAuthServer:
    """What both ports serve, without the sockets: answers a token or revocation request and a
    control command. Thread-safe."""

    def __init__(self, client_id="palvo-test", users=(("user", "secret word"),)):
        self.client_id = client_id
        self.users = set(users)
        self.lock = threading.Lock()
        self.validator = StrictValidator(self)
        self.oauth = Server(self.validator, token_expires_in=DEFAULT_EXPIRES_IN)
        self.reset()

    def reset(self):
        with self.lock:
            self.config = {"rotate": False, "expires_in": None, "refresh_token": True, "token_type": "Bearer"}
            self.once = None
            self.tokens = TokenStore()
            self.log = []

    # Endpoints.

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
        with self.lock:
            if method == "GET" and path == "/log":
                return 200, json.dumps(self.log)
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
                self.tokens = TokenStore()
            elif path == "/expire":
                for entry in list(self.tokens.access.values()) + list(self.tokens.refresh.values()):
                    entry["expired"] = True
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
    if method != "POST":
        handler._reply(405, [("Content-Type", "text/plain")], b"POST only")
        return
    uri = "https://%s%s" % (handler.headers.get("Host", "server.test"), handler.path)
    status, headers, body = core.answer(handler.path, uri, list(handler.headers.items()), handler._body())
    handler._reply(status, headers, body)


def serve_control(handler, method):
    status, body = handler.server.core.control(method, handler.path, handler._body())
    handler._reply(status, [("Content-Type", "application/json")], body.encode("utf-8"))


def listen(core, serve, context=None):
    server = ThreadingHTTPServer(("127.0.0.1", 0), _handler(core, serve))
    server.daemon_threads = True
    server.core = core
    if context is not None:
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cert", required=True, help="PEM chain of the server certificate")
    parser.add_argument("--key", required=True, help="PEM private key")
    parser.add_argument("--client-id", default="palvo-test")
    arguments = parser.parse_args()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(arguments.cert, arguments.key)
    core = StrictOAuthServer(client_id=arguments.client_id)
    token = listen(core, serve_token, context)
    control = listen(core, serve_control)
    print("token port %d" % token.server_address[1], flush=True)
    print("control port %d" % control.server_address[1], flush=True)
    # Runs until stopped; the test ends it with a signal.
    threading.Event().wait()


if __name__ == "__main__":
    sys.exit(main())
