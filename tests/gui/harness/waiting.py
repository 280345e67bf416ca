"""Waiting for a condition on GLib's default main loop, which also delivers the D-Bus and AT-SPI
messages the condition may depend on. Every wait has a bound, generous because the machine may be busy
with parallel tests: it only ends a hang."""

from gi.repository import GLib

# How long a start, a window or an answer may take on a loaded machine.
TIMEOUT_S = 60
# How often a condition that no event announces (an accessible's state, a file) is looked at again.
RECHECK_MS = 50


def run_until(done, timeout_s=TIMEOUT_S):
    """Runs the default main loop until done() holds; done()'s last answer, falsy when the time ran out."""
    context = GLib.MainContext.default()
    expired = []
    timer = GLib.timeout_add(int(timeout_s * 1000), lambda: expired.append(True) or False)
    recheck = GLib.timeout_add(RECHECK_MS, lambda: True)
    try:
        result = done()
        while not result and not expired:
            context.iteration(True)
            result = done()
        return result
    finally:
        GLib.source_remove(recheck)
        if not expired:
            GLib.source_remove(timer)
