"""What the stand-in's Python tests share: one stand-in per test module, reset before each test, and
HTTPS requests to it over either address family."""

import base64
import http.client
import io
import json
import os
import ssl
import sys
import unittest
from urllib.parse import parse_qsl, urlencode, urlsplit

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import browser  # noqa: E402
from process import MeetingServiceProcess  # noqa: E402

SIGNED_IN_PATH = "/builds/calendarintegration/mac/PLV/SignedIn.html"
TIMEOUT_S = 60


class Response:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers
        self.body = body

    def json(self):
        return json.loads(self.body)


class StandinTestCase(unittest.TestCase):
    """Starts the stand-in once for the test class; every test begins with a reset."""

    @classmethod
    def setUpClass(cls):
        cls.service = MeetingServiceProcess()
        cls.service.start()
        cls.context = ssl.create_default_context(cafile=cls.service.ca_file)

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()

    def setUp(self):
        self.control("POST", "/_standin/reset")

    def control(self, method, path, value=None, expect=200):
        status, answer = self.service.control(method, path, value)
        self.assertEqual(status, expect, answer)
        return answer

    @property
    def origin(self):
        return "https://localhost:%d" % self.service.port

    def connect(self, host="localhost", timeout=TIMEOUT_S):
        return http.client.HTTPSConnection(host, self.service.port, timeout=timeout, context=self.context)

    def request(self, method, path, body=None, headers=None, token=None, host="localhost", timeout=TIMEOUT_S):
        headers = dict(headers or {})
        if token is not None:
            headers["Authorization"] = "Bearer " + token
        if isinstance(body, (dict, list)):
            body = json.dumps(body)
            headers.setdefault("Content-Type", "application/json")
        connection = self.connect(host, timeout)
        try:
            connection.request(method, path, body=body, headers=headers)
            response = connection.getresponse()
            return Response(response.status, response, response.read())
        finally:
            connection.close()

    # OAuth.

    def authorization_address(self, redirect_uri=None, state="STATE-1", scope="read"):
        redirect_uri = redirect_uri or "http://127.0.0.1:49152" + SIGNED_IN_PATH
        query = urlencode([("client_id", self.service.client_id), ("redirect_uri", redirect_uri),
                           ("response_type", "code"), ("scope", scope), ("state", state)])
        return "%s/oauth/v1.1/authorize?%s" % (self.origin, query)

    def browse(self, address, email="ada@example.com", mode="sign-in"):
        """The Location lines the scripted user printed, and its answer (the redirect address)."""
        out = io.StringIO()
        redirect = browser.walk(browser.Browser(self.service.ca_file), address, email, mode, out)
        return out.getvalue().splitlines(), redirect

    def basic(self, secret=""):
        credentials = ("%s:%s" % (self.service.client_id, secret)).encode("utf-8")
        return "Basic " + base64.b64encode(credentials).decode("ascii")

    def token_request(self, fields, secret="", path="/oauth/v1.1/access_token"):
        return self.request("POST", path, urlencode(fields),
                            {"Content-Type": "application/x-www-form-urlencoded", "Authorization": self.basic(secret)})

    def revoke(self, token):
        answer = self.token_request({"token": token, "token_type_hint": "refresh_token"}, path="/oauth/v1.1/revoke")
        self.assertEqual(answer.status, 200, answer.body)

    def sign_in(self, email="ada@example.com", redirect_uri=None):
        """Signs in through the pages and trades the code: the token answer's JSON."""
        redirect_uri = redirect_uri or "http://127.0.0.1:49152" + SIGNED_IN_PATH
        _, redirect = self.browse(self.authorization_address(redirect_uri), email)
        code = query_of(redirect)["code"]
        answer = self.token_request({"grant_type": "authorization_code", "code": code, "redirect_uri": redirect_uri})
        self.assertEqual(answer.status, 200, answer.body)
        return answer.json()


def query_of(address):
    return dict(parse_qsl(urlsplit(address).query, keep_blank_values=True))
