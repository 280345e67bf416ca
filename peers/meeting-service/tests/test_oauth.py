import unittest

from standin_client import SIGNED_IN_PATH, StandinTestCase, query_of


class SignInTest(StandinTestCase):
    def test_signs_in_through_two_redirects_and_trades_the_code(self):
        redirect_uri = "http://127.0.0.1:50123" + SIGNED_IN_PATH
        lines, redirect = self.browse(self.authorization_address(redirect_uri), "grace@example.com")
        self.assertEqual(len(lines), 2, lines)
        self.assertTrue(lines[0].startswith("Location: %s/oauth/v1.1/consent?" % self.origin), lines)
        self.assertEqual(lines[1], "Location: " + redirect)
        self.assertTrue(redirect.startswith(redirect_uri + "?"), redirect)
        self.assertEqual(query_of(redirect)["state"], "STATE-1")

        fields = {"grant_type": "authorization_code", "code": query_of(redirect)["code"],
                  "redirect_uri": redirect_uri}
        tokens = self.token_request(fields).json()
        me = self.request("GET", "/admin/rest/v1/me", token=tokens["access_token"])
        self.assertEqual(me.status, 200, me.body)
        self.assertEqual(me.json()["email"], "grace@example.com")
        self.assertEqual(self.token_request(fields).json()["error"], "invalid_grant")

    def test_accepts_the_registered_redirect_addresses_only(self):
        cases = (
            ("loopback on another port", "http://127.0.0.1:61000" + SIGNED_IN_PATH, True),
            ("loopback without a port", "http://127.0.0.1" + SIGNED_IN_PATH, True),
            ("content host over HTTPS", "https://localhost:%d%s" % (self.service.port, SIGNED_IN_PATH), True),
            ("loopback, another path", "http://127.0.0.1:61000/builds/SignedIn.html", False),
            ("loopback over HTTPS", "https://127.0.0.1:61000" + SIGNED_IN_PATH, False),
            ("localhost over HTTP", "http://localhost:61000" + SIGNED_IN_PATH, False),
            ("loopback with user information", "http://x@127.0.0.1:61000" + SIGNED_IN_PATH, False),
            ("content host on another port", "https://localhost:1%s" % SIGNED_IN_PATH, False),
        )
        for name, redirect_uri, accepted in cases:
            with self.subTest(name):
                if accepted:
                    tokens = self.sign_in(redirect_uri=redirect_uri)
                    self.assertIn("access_token", tokens)
                else:
                    with self.assertRaisesRegex(RuntimeError, "answered 400"):
                        self.browse(self.authorization_address(redirect_uri))

    def test_sign_in_outcomes(self):
        cases = (
            ("denied by control", "deny", "sign-in", {"error": "access_denied", "error_description": "User denied",
                                                      "state": "STATE-1"}),
            ("denied by the user", "grant", "deny", {"error": "access_denied", "error_description": "User denied",
                                                     "state": "STATE-1"}),
            ("state dropped", "drop-state", "sign-in", {"code": None}),
            ("state changed", "change-state", "sign-in", {"code": None, "state": "changed-STATE-1"}),
            ("neither code nor error", "neither", "sign-in", {"state": "STATE-1"}),
        )
        for name, outcome, mode, expected in cases:
            with self.subTest(name):
                self.control("POST", "/_standin/signin", {"outcome": outcome})
                _, redirect = self.browse(self.authorization_address(), mode=mode)
                query = query_of(redirect)
                self.assertEqual(set(query), set(expected), redirect)
                for key, value in expected.items():
                    if value is not None:
                        self.assertEqual(query[key], value)
        self.control("POST", "/_standin/signin", {"outcome": "sideways"}, expect=400)

    def test_giving_up_leaves_at_the_form(self):
        lines, redirect = self.browse(self.authorization_address(), mode="give-up")
        self.assertEqual((lines, redirect), (["gave up"], None))

    def test_a_client_secret_is_refused(self):
        answer = self.token_request({"grant_type": "authorization_code", "code": "x",
                                     "redirect_uri": "http://127.0.0.1" + SIGNED_IN_PATH}, secret="s3cret")
        self.assertEqual(answer.status, 401)
        self.assertEqual(answer.json()["error"], "invalid_client")


class BearerCheckTest(StandinTestCase):
    def assert_refused(self, token):
        for path in ("/admin/rest/v1/me", "/PLV/rest/v2/settings"):
            answer = self.request("GET", path, token=token)
            self.assertEqual(answer.status, 401, path)
            self.assertEqual(answer.headers.getheader("WWW-Authenticate"), 'Bearer error="invalid_token"')

    def test_dead_and_unknown_tokens_get_401(self):
        cases = (
            ("expired", lambda tokens: self.control("POST", "/_standin/expire")),
            ("revoked by control", lambda tokens: self.control("POST", "/_standin/revoke")),
            ("revoked by the client", lambda tokens: self.revoke(tokens["refresh_token"])),
        )
        for name, kill in cases:
            with self.subTest(name):
                tokens = self.sign_in()
                self.assertEqual(self.request("GET", "/PLV/rest/v2/settings", token=tokens["access_token"]).status,
                                 200)
                kill(tokens)
                self.assert_refused(tokens["access_token"])
                refreshed = self.token_request({"grant_type": "refresh_token", "refresh_token": tokens["refresh_token"]})
                self.assertEqual(refreshed.json()["error"], "invalid_grant")
        with self.subTest("unknown"):
            self.assert_refused("not-a-token")
        with self.subTest("none"):
            self.assertEqual(self.request("GET", "/admin/rest/v1/me").status, 401)

    def test_refresh_rotates_when_switched_on(self):
        tokens = self.sign_in()
        kept = self.token_request({"grant_type": "refresh_token", "refresh_token": tokens["refresh_token"]}).json()
        self.assertEqual(kept["refresh_token"], tokens["refresh_token"])
        self.control("POST", "/_standin/oauth", {"rotate": True})
        rotated = self.token_request({"grant_type": "refresh_token", "refresh_token": tokens["refresh_token"]}).json()
        self.assertNotEqual(rotated["refresh_token"], tokens["refresh_token"])
        self.assertEqual(self.request("GET", "/admin/rest/v1/me", token=rotated["access_token"]).status, 200)
        self.control("POST", "/_standin/oauth", {"deny": True}, expect=400)


if __name__ == "__main__":
    unittest.main()
