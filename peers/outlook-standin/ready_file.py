"""The ready file through which a peer tells the test that started it that it is up."""

import os


def write(path, line):
    """Writes line as the whole file, all at once: a reader never sees half of it."""
    temporary = f"{path}.{os.getpid()}.tmp"
    with open(temporary, "w", encoding="utf-8") as ready:
        ready.write(line + "\n")
    os.replace(temporary, path)
