import unittest

from standin_client import StandinTestCase

MEETINGS = "/PLV/rest/v2/meetings"
SCHEDULED = {"subject": "Planning", "meetingType": "scheduled", "scheduledStartTime": "2027-01-05T09:00:00Z",
             "scheduledEndTime": "2027-01-05T10:00:00Z"}


class RestTest(StandinTestCase):
    def setUp(self):
        super().setUp()
        self.token = self.sign_in("ada@example.com")["access_token"]

    def call(self, method, path, body=None, **options):
        return self.request(method, path, body, token=self.token, **options)

    def test_profile_and_settings(self):
        self.control("POST", "/_standin/profile", {"firstName": "Ada", "lastName": "Lovelace", "key": "7"})
        self.assertEqual(self.call("GET", "/admin/rest/v1/me").json(),
                         {"email": "ada@example.com", "firstName": "Ada", "lastName": "Lovelace", "key": "7",
                          "accountKey": "200000001"})
        self.control("POST", "/_standin/template", {"preferredTollCountry": "DE", "nativeEndpointDisabled": True})
        self.assertEqual(self.call("GET", "/PLV/rest/v2/settings").json(),
                         {"audio": {"preferredTollFreeCountry": "US", "preferredTollCountry": "DE"},
                          "nativeEndpointDisabled": True})
        self.control("POST", "/_standin/template", {"omit": ["preferredTollCountry", "nativeEndpointDisabled"]})
        self.assertEqual(self.call("GET", "/PLV/rest/v2/settings").json(),
                         {"audio": {"preferredTollFreeCountry": "US"}})
        self.control("POST", "/_standin/template", {"audioType": "telepathy"}, expect=400)
        self.control("POST", "/_standin/profile", {"password": "x"}, expect=400)

    def test_creates_meetings_with_the_account_audio(self):
        cases = (
            ("voip", set(), False),
            ("pstn", {"accessCode", "phoneNumbers"}, False),
            ("voipAndPstn", {"accessCode", "phoneNumbers"}, False),
            ("private", {"privateMessage"}, False),
        )
        for audio_type, audio_keys, _ in cases:
            with self.subTest(audio_type):
                self.control("POST", "/_standin/template", {"audioType": audio_type})
                answer = self.call("POST", MEETINGS, SCHEDULED)
                self.assertEqual(answer.status, 200, answer.body)
                meeting = answer.json()
                self.assertRegex(meeting["meetingId"], r"^[1-9][0-9]{8}$")
                self.assertEqual(meeting["scheduledStartTime"], "2027-01-05T09:00:00.000Z")
                self.assertEqual(meeting["scheduledEndTime"], "2027-01-05T10:00:00.000Z")
                self.assertEqual(meeting["subject"], "Planning")
                self.assertEqual(meeting["audio"]["audioType"], audio_type)
                self.assertEqual(set(meeting["audio"]) - {"audioType"}, audio_keys)
        recurring = self.call("POST", MEETINGS, {"subject": "Weekly", "meetingType": "recurring"}).json()
        self.assertNotIn("scheduledStartTime", recurring)
        self.assertEqual(recurring["meetingType"], "recurring")

    def test_refuses_malformed_events(self):
        cases = (
            ("not JSON", "{", None),
            ("not an object", [], None),
            ("no subject", {k: v for k, v in SCHEDULED.items() if k != "subject"}, "subject"),
            ("empty subject", dict(SCHEDULED, subject=""), "subject"),
            ("unknown type", dict(SCHEDULED, meetingType="instant"), "meetingType"),
            ("no end", {k: v for k, v in SCHEDULED.items() if k != "scheduledEndTime"}, "scheduledEndTime"),
            ("local time", dict(SCHEDULED, scheduledStartTime="2027-01-05T09:00:00"), "scheduledStartTime"),
            ("milliseconds", dict(SCHEDULED, scheduledStartTime="2027-01-05T09:00:00.000Z"), "scheduledStartTime"),
            ("end before start", dict(SCHEDULED, scheduledEndTime="2027-01-05T08:00:00Z"), "scheduledEndTime"),
            ("recurring with times", dict(SCHEDULED, meetingType="recurring"), "scheduledStartTime"),
        )
        for name, body, field in cases:
            with self.subTest(name):
                answer = self.call("POST", MEETINGS, body if not isinstance(body, str) else body,
                                   headers={"Content-Type": "application/json"})
                self.assertEqual(answer.status, 400, answer.body)
                error = answer.json()["errors"][0]
                self.assertEqual(error.get("field"), field)

    def test_updates_and_deletes_known_meetings_only(self):
        meeting_id = self.call("POST", MEETINGS, SCHEDULED).json()["meetingId"]
        updated = self.call("PUT", "%s/%s" % (MEETINGS, meeting_id), dict(SCHEDULED, subject="Moved"))
        self.assertEqual((updated.status, updated.json()["subject"]), (200, "Moved"))
        self.assertEqual(self.call("PUT", "%s/%s" % (MEETINGS, meeting_id), {"subject": ""}).status, 400)
        self.assertEqual(self.call("DELETE", "%s/%s" % (MEETINGS, meeting_id)).status, 204)
        for method in ("PUT", "DELETE"):
            with self.subTest(method):
                self.assertEqual(self.call(method, "%s/%s" % (MEETINGS, meeting_id), SCHEDULED).status, 404)
                self.assertEqual(self.call(method, MEETINGS + "/123456789", SCHEDULED).status, 404)

    def test_reports_need_the_topic(self):
        cases = (
            ("topic and token", {"X-Topic": "Vantor.Palvo.Integrations"}, self.token, 200, "valid"),
            ("topic, no token", {"X-Topic": "Vantor.Palvo.Integrations"}, None, 200, "none"),
            ("no topic", {}, self.token, 400, "valid"),
            ("other topic", {"X-Topic": "Other"}, None, 400, "none"),
        )
        for name, headers, token, status, authorization in cases:
            with self.subTest(name):
                answer = self.request("POST", "/report/v1", {"event": "start"}, headers=headers, token=token)
                self.assertEqual(answer.status, status, answer.body)
                record = self.service.log()[-1]
                self.assertEqual((record["path"], record["authorization"], record["xTopic"]),
                                 ("/report/v1", authorization, headers.get("X-Topic")))

    def test_small_pages(self):
        for path in ("/builds/calendarintegration/mac/PLV/SignedIn.html", "/join/123456789",
                     "/features/quick-one-click-meetings", "/account",
                     "/palvo/help/install-palvo-in-outlook-for-mac-plv010030"):
            with self.subTest(path):
                answer = self.request("GET", path)
                self.assertEqual(answer.status, 200)
                self.assertTrue(answer.headers.getheader("Content-Type").startswith("text/html"))
        self.assertEqual(self.request("GET", "/join/abc").status, 404)


class HttpFramingTest(StandinTestCase):
    def test_keeps_the_connection_and_reads_chunked_bodies(self):
        connection = self.connect()
        try:
            for _ in range(2):
                connection.request("POST", "/report/v1", body=iter([b'{"event":', b' "chunked"}']),
                                   headers={"X-Topic": "Vantor.Palvo.Integrations",
                                            "Content-Type": "application/json"},
                                   encode_chunked=True)
                response = connection.getresponse()
                response.read()
                self.assertEqual(response.status, 200)
        finally:
            connection.close()
        records = self.service.log()
        self.assertEqual([r["body"] for r in records], [{"event": "chunked"}] * 2)

    def test_refuses_bodies_over_one_mebibyte(self):
        cases = (
            ("at the limit", b"x" * (1 << 20), False, 200),
            ("by length", b"x" * ((1 << 20) + 1), False, 413),
            ("chunked", b"x" * ((1 << 20) + 1), True, 413),
        )
        for name, body, chunked, status in cases:
            with self.subTest(name):
                connection = self.connect()
                try:
                    source = iter([body[:1000], body[1000:]]) if chunked else body
                    connection.request("POST", "/report/v1", body=source, encode_chunked=chunked,
                                       headers={"X-Topic": "Vantor.Palvo.Integrations",
                                                "Content-Type": "application/octet-stream"})
                    response = connection.getresponse()
                    response.read()
                except OSError:
                    # The stand-in may close before the client has written everything; the log says what it sent.
                    pass
                finally:
                    connection.close()
                self.assertEqual(self.service.log()[-1]["status"], status)

    def test_answers_both_address_families(self):
        for host, family in (("127.0.0.1", "ipv4"), ("::1", "ipv6")):
            with self.subTest(family):
                answer = self.request("GET", "/account", host=host)
                self.assertEqual(answer.status, 200)
                record = self.service.log()[-1]
                self.assertEqual(record["family"], family)


if __name__ == "__main__":
    unittest.main()
