"""The small HTML pages of the service: the sign-in form and the pages the application only links to."""

import html

SIGNED_IN_PATH = "/builds/calendarintegration/mac/PLV/SignedIn.html"
FEATURE_PATH = "/features/quick-one-click-meetings"
HELP_PATH = "/palvo/help/install-palvo-in-outlook-for-mac-plv010030"
ACCOUNT_PATH = "/account"
JOIN_PREFIX = "/join/"
SIGN_IN_PATH = "/oauth/v1.1/signin"


def page(title, content=""):
    text = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%s</title></head><body>%s</body></html>" % (
        html.escape(title), content)
    return text.encode("utf-8")


def sign_in_form(request_id):
    """The sign-in form; request_id names the authorization request it belongs to."""
    return page("Sign in", (
        '<h1>Sign in</h1><form id="signIn" method="post" action="%s">'
        '<input type="hidden" name="request" value="%s">'
        '<label for="emailAddress">E-mail</label>'
        '<input type="email" id="emailAddress" name="emailAddress">'
        '<button type="submit" id="submit" name="decision" value="allow">Sign in</button>'
        '<button type="submit" id="deny" name="decision" value="deny">Deny</button></form>') % (
            SIGN_IN_PATH, html.escape(request_id)))


def static_page(path):
    """The page at path, or None when path is none of the small pages."""
    if path == SIGNED_IN_PATH:
        return page("Signed in", "<p>You are signed in. You can close this window.</p>")
    if path == FEATURE_PATH:
        return page("Quick one-click meetings")
    if path == HELP_PATH:
        return page("Install Palvo in Outlook for Mac")
    if path == ACCOUNT_PATH:
        return page("My account")
    if path.startswith(JOIN_PREFIX) and path[len(JOIN_PREFIX):].isdigit():
        return page("Join meeting %s" % path[len(JOIN_PREFIX):])
    return None
