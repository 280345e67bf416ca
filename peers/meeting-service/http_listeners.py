"""The stand-in's sockets and HTTP framing: the HTTPS port on 127.0.0.1 and ::1 (one port, each family a
listener of its own) and the plain control port on 127.0.0.1. HTTP/1.1 with keep-alive; request bodies
by Content-Length or chunked, at most MAX_BODY bytes (413 past it)."""

import errno
import json
import socket
import socketserver
import ssl
import sys
import threading
import traceback
from http.server import BaseHTTPRequestHandler
from urllib.parse import urlsplit

MAX_BODY = 1 << 20
# Bounds a handshake or an idle keep-alive connection, so that a silent client does not hold a thread.
HANDSHAKE_TIMEOUT_S = 30
IDLE_TIMEOUT_S = 120
# How much of a refused body is read and thrown away at most, and how long the client may pause meanwhile.
DRAIN_LIMIT = 64 << 20
DRAIN_TIMEOUT_S = 10
PORT_ATTEMPTS = 20
FAMILIES = {socket.AF_INET: "ipv4", socket.AF_INET6: "ipv6"}


class BadBody(Exception):
    def __init__(self, status):
        super().__init__(status)
        self.status = status


def read_body(rfile, headers):
    """The request body; BadBody(413) past MAX_BODY, BadBody(400) for a malformed chunked body."""
    if "chunked" in headers.get("Transfer-Encoding", "").lower():
        parts, total = [], 0
        while True:
            line = rfile.readline(1024)
            try:
                size = int(line.split(b";")[0].strip(), 16)
            except ValueError:
                raise BadBody(400)
            if size == 0:
                while rfile.readline(1024) not in (b"\r\n", b"\n", b""):
                    pass
                return b"".join(parts)
            total += size
            if total > MAX_BODY:
                raise BadBody(413)
            parts.append(rfile.read(size))
            rfile.readline(3)
    try:
        length = int(headers.get("Content-Length") or 0)
    except ValueError:
        raise BadBody(400)
    if length < 0:
        raise BadBody(400)
    if length > MAX_BODY:
        raise BadBody(413)
    return rfile.read(length) if length else b""


class Handler(BaseHTTPRequestHandler):
    """HTTP/1.1 with keep-alive; every method goes to _serve, quietly."""

    protocol_version = "HTTP/1.1"
    timeout = IDLE_TIMEOUT_S

    def do_GET(self):
        self._serve("GET")

    def do_POST(self):
        self._serve("POST")

    def do_PUT(self):
        self._serve("PUT")

    def do_DELETE(self):
        self._serve("DELETE")

    def _serve(self, method):
        raise NotImplementedError

    def log_message(self, format, *args):
        pass


class ServiceHandler(Handler):
    def _serve(self, method):
        service = self.server.service
        family = FAMILIES[self.server.address_family]
        try:
            body = read_body(self.rfile, self.headers)
        except BadBody as bad:
            # The rest of the body is not read, so the connection cannot carry another request.
            self.close_connection = True
            self._write(service.refuse(bad.status, method, self.path, self.headers, family))
            self._drain()
            return
        answer = service.handle(method, self.path, self.headers, body, family)
        if answer.delay_s:
            self.server.stopping.wait(answer.delay_s)
        if answer.hold is not None:
            answer.hold.wait()
        self._write(answer)

    def _write(self, answer):
        self.send_response(answer.status)
        for name, value in answer.headers:
            self.send_header(name, value)
        if answer.drop:
            # Promises the whole body, sends half of it and closes.
            self.send_header("Content-Length", str(max(len(answer.body), 2)))
            self.end_headers()
            self.wfile.write(answer.body[:max(len(answer.body), 2) // 2] or b"{")
            self.wfile.flush()
            self.close_connection = True
            return
        if self.close_connection:
            self.send_header("Connection", "close")
        self.send_header("Content-Length", str(len(answer.body)))
        self.end_headers()
        self.wfile.write(answer.body)

    def _drain(self):
        """Reads what the client still sends before the connection closes: closing with unread input
        would reset the connection and could destroy the answer before the client has read it."""
        self.wfile.flush()
        self.connection.settimeout(DRAIN_TIMEOUT_S)
        try:
            total = 0
            while total < DRAIN_LIMIT:
                chunk = self.rfile.read1(65536)
                if not chunk:
                    break
                total += len(chunk)
        except OSError:
            pass


class ControlHandler(Handler):
    def _serve(self, method):
        try:
            body = read_body(self.rfile, self.headers)
            status, value = self.server.service.control(method, urlsplit(self.path).path, body)
        except BadBody as bad:
            self.close_connection = True
            status, value = bad.status, {"error": "bad body"}
        data = json.dumps(value).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


class Listener(socketserver.ThreadingMixIn, socketserver.TCPServer):
    """One listening socket; each connection on a thread of its own, its TLS handshake included."""

    daemon_threads = True
    allow_reuse_address = False
    request_queue_size = 64

    def __init__(self, family, address, handler, service, stopping, context=None):
        self.address_family = family
        self.service = service
        self.stopping = stopping
        self.context = context
        super().__init__(address, handler, bind_and_activate=False)
        try:
            if family == socket.AF_INET6:
                self.socket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
            self.server_bind()
            self.server_activate()
        except OSError:
            self.server_close()
            raise

    def finish_request(self, request, client_address):
        if self.context is None:
            super().finish_request(request, client_address)
            return
        try:
            request = self.context.wrap_socket(request, server_side=True, do_handshake_on_connect=False)
            request.settimeout(HANDSHAKE_TIMEOUT_S)
            request.do_handshake()
            request.settimeout(None)
        except (ssl.SSLError, OSError):
            # A client that does not speak TLS 1.2 with the one suite is refused by the handshake.
            request.close()
            return
        # The wrapped socket took the descriptor over, so it is closed here rather than by the server.
        try:
            super().finish_request(request, client_address)
        finally:
            request.close()

    def handle_error(self, request, client_address):
        error = sys.exc_info()[1]
        if not isinstance(error, (ConnectionError, ssl.SSLError, TimeoutError)):
            traceback.print_exc()

    def serve(self):
        threading.Thread(target=self.serve_forever, daemon=True).start()


def listen_service(handler, service, stopping, context):
    """The HTTPS listeners of 127.0.0.1 and ::1 on one port the system picks; another port is tried when
    the one picked for 127.0.0.1 is taken on ::1."""
    for _ in range(PORT_ATTEMPTS):
        first = Listener(socket.AF_INET, ("127.0.0.1", 0), handler, service, stopping, context)
        try:
            second = Listener(socket.AF_INET6, ("::1", first.server_address[1]), handler, service, stopping,
                              context)
        except OSError as error:
            first.server_close()
            if error.errno == errno.EADDRINUSE:
                continue
            raise
        return first, second
    raise OSError(errno.EADDRINUSE, "no port free on both 127.0.0.1 and ::1")


def listen_control(service, stopping):
    return Listener(socket.AF_INET, ("127.0.0.1", 0), ControlHandler, service, stopping)


def tls_context(certificate, key):
    """TLS 1.2 only, ECDHE-RSA-AES128-GCM-SHA256 on P-256: one suite of the application's list."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.maximum_version = ssl.TLSVersion.TLSv1_2
    context.set_ciphers("ECDHE-RSA-AES128-GCM-SHA256")
    context.set_ecdh_curve("prime256v1")
    context.load_cert_chain(certificate, key)
    return context
