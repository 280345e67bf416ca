import json
import os
import unittest

from standin_client import SIGNED_IN_PATH, StandinTestCase, query_of

SECURE = "(secure)"


class MaskingTest(StandinTestCase):
    def test_no_secret_reaches_the_log(self):
        redirect_uri = "http://127.0.0.1:50001" + SIGNED_IN_PATH
        _, redirect = self.browse(self.authorization_address(redirect_uri, state="STATE-SECRET-42"))
        code = query_of(redirect)["code"]
        tokens = self.token_request({"grant_type": "authorization_code", "code": code,
                                     "redirect_uri": redirect_uri}).json()
        refreshed = self.token_request({"grant_type": "refresh_token", "refresh_token": tokens["refresh_token"]}).json()
        self.token_request({"grant_type": "password", "username": "ada", "password": "hunter2-password"})
        self.control("POST", "/_standin/template", {"audioType": "private", "privateMessage": "ring-me-PRIVATE"})
        created = self.request("POST", "/PLV/rest/v2/meetings",
                               {"subject": "Masked", "meetingType": "recurring",
                                "audio": {"accessCode": "ACCESS-777", "privateMessage": "body-PRIVATE"}},
                               token=refreshed["access_token"]).json()
        self.request("GET", "/PLV/rest/v2/settings?access_token=" + tokens["access_token"])
        self.revoke(refreshed["refresh_token"])

        secrets = [code, "STATE-SECRET-42", tokens["access_token"], tokens["refresh_token"],
                   refreshed["access_token"], "hunter2-password", "ACCESS-777", "body-PRIVATE",
                   self.basic()[len("Basic "):]]
        with open(os.path.join(self.service.state_dir, "requests.log"), encoding="utf-8") as log_file:
            written = log_file.read()
        served = json.dumps(self.service.log())
        self.assertEqual(created["audio"]["privateMessage"], "ring-me-PRIVATE")
        for secret in secrets:
            with self.subTest(secret=secret[:4]):
                self.assertNotIn(secret, written)
                self.assertNotIn(secret, served)
        records = self.service.log()
        self.assertIn("/oauth/v1.1/consent?request=", " ".join(r["path"] for r in records))
        token_bodies = [r["body"] for r in records if r["path"] == "/oauth/v1.1/access_token"]
        self.assertEqual(token_bodies[0]["code"], SECURE)
        self.assertEqual(token_bodies[2]["password"], SECURE)
        self.assertEqual(token_bodies[2]["username"], "ada")
        self.assertTrue(all(r["authorization"] == "other-scheme" for r in records
                            if r["path"].startswith("/oauth/v1.1/access_token")))


if __name__ == "__main__":
    unittest.main()
