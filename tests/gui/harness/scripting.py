"""The program's scripting methods on the session bus, called as a script would call them: `gdbus call`."""

import subprocess

from .session import APPLICATION_NAME, SCRIPTING_INTERFACE, SCRIPTING_PATH

# Only ends a hung call; a click waits for its alert as long as that stays open.
CALL_TIMEOUT_S = 600


def scripted(method):
    """A running `gdbus call` of the program's scripting method."""
    return subprocess.Popen(["gdbus", "call", "--session", "--timeout", str(CALL_TIMEOUT_S), "--dest", APPLICATION_NAME,
                             "--object-path", SCRIPTING_PATH, "--method", f"{SCRIPTING_INTERFACE}.{method}"],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def reply(call):
    """What a running call printed, once it ended; a call that failed fails the test."""
    output, _ = call.communicate(timeout=CALL_TIMEOUT_S)
    if call.returncode != 0:
        raise AssertionError(f"gdbus failed: {output}")
    return output.strip()


def answer(method):
    """The answer of the program's scripting method as gdbus prints it."""
    return reply(scripted(method))
