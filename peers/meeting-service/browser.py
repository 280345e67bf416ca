"""A scripted user of the sign-in pages: loads the authorization address (trusting the test CA), submits
the sign-in form as the given e-mail and follows the server's redirects one at a time, printing each
"Location: <address>" line, up to the first address outside the service's sign-in pages: the redirect
address, printed last.

    /usr/bin/python3 browser.py --ca-file CA [--email E] [--mode sign-in|deny|give-up] ADDRESS

"deny" presses the form's deny button; "give-up" loads the form, prints "gave up" and leaves. Exit
status 0 when the walk ended as its mode asks, 1 otherwise (the reason on standard error).
"""

import argparse
import http.client
import ssl
import sys
from html.parser import HTMLParser
from urllib.parse import urlencode, urljoin, urlsplit

SIGN_IN_PREFIX = "/oauth/"
MAX_REDIRECTS = 10
TIMEOUT_S = 60


class FormReader(HTMLParser):
    """The action and hidden fields of the page's form, and whether it has the e-mail field."""

    def __init__(self):
        super().__init__()
        self.action = None
        self.hidden = {}
        self.has_email = False

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        if tag == "form" and self.action is None:
            self.action = attributes.get("action", "")
        elif tag == "input" and attributes.get("type") == "hidden":
            self.hidden[attributes.get("name", "")] = attributes.get("value", "")
        elif tag == "input" and attributes.get("id") == "emailAddress":
            self.has_email = True


class Browser:
    def __init__(self, ca_file):
        self.context = ssl.create_default_context(cafile=ca_file)

    def request(self, method, address, body=None):
        """(status, headers, body) of one request, redirects not followed."""
        parts = urlsplit(address)
        if parts.scheme != "https":
            raise ValueError("not an https address: %s" % address)
        connection = http.client.HTTPSConnection(parts.hostname, parts.port or 443, timeout=TIMEOUT_S,
                                                 context=self.context)
        try:
            target = parts.path + ("?" + parts.query if parts.query else "")
            headers = {} if body is None else {"Content-Type": "application/x-www-form-urlencoded"}
            connection.request(method, target, body=body, headers=headers)
            response = connection.getresponse()
            return response.status, response, response.read()
        finally:
            connection.close()


def inside(start, address):
    """Whether address is still one of the service's sign-in pages."""
    first, next_ = urlsplit(start), urlsplit(address)
    return (first.scheme, first.netloc) == (next_.scheme, next_.netloc) and next_.path.startswith(SIGN_IN_PREFIX)


def walk(browser, address, email, mode, out=sys.stdout):
    """Runs the sign-in; the redirect address, or None when the walk stopped before it."""
    status, _, page = browser.request("GET", address)
    form = FormReader()
    form.feed(page.decode("utf-8", "replace"))
    if status != 200 or form.action is None or not form.has_email:
        raise RuntimeError("no sign-in form at the authorization address (status %d)" % status)
    if mode == "give-up":
        print("gave up", file=out, flush=True)
        return None
    fields = dict(form.hidden, emailAddress=email, decision="deny" if mode == "deny" else "allow")
    current = urljoin(address, form.action)
    status, response, _ = browser.request("POST", current, urlencode(fields))
    for _ in range(MAX_REDIRECTS):
        if status not in (301, 302, 303, 307, 308):
            raise RuntimeError("%s answered %d instead of a redirect" % (urlsplit(current).path, status))
        current = urljoin(current, response.getheader("Location", ""))
        print("Location: %s" % current, file=out, flush=True)
        if not inside(address, current):
            return current
        status, response, _ = browser.request("GET", current)
    raise RuntimeError("more than %d redirects" % MAX_REDIRECTS)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ca-file", required=True)
    parser.add_argument("--email", default="user@example.com")
    parser.add_argument("--mode", choices=("sign-in", "deny", "give-up"), default="sign-in")
    parser.add_argument("address")
    options = parser.parse_args()
    try:
        walk(Browser(options.ca_file), options.address, options.email, options.mode)
    except (OSError, RuntimeError, ValueError, http.client.HTTPException) as error:
        print("browser: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
