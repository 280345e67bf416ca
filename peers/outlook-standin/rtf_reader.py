"""Reads the text out of an RTF document, as Outlook does when it pastes RTF into an event body.

Paragraph and line breaks become line feeds, tabs stay tabs; "\\uN" gives the UTF-16 unit N (signed, as
RTF writes values above 32767), pairs of surrogates join, and the fallback characters after it (one, or
as many as "\\ucN" says) are dropped; "\\'hh" is a byte of Windows-1252. Destinations that hold no text of
the document (font and colour tables, style sheets, document information, pictures, and every "\\*"
group) are skipped. Formatting words are ignored. Malformed input never raises: what cannot be read is
left out.
"""

import re

_CONTROL_WORD = re.compile(r"\\([a-zA-Z]{1,32})(-?\d{1,10})? ?")
_HEX = re.compile(r"[0-9a-fA-F]{2}")

_SKIPPED_DESTINATIONS = frozenset(
    ("fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "footer", "headerl", "headerr",
     "footerl", "footerr", "listtable", "listoverridetable", "revtbl", "rsidtbl", "generator", "xmlnstbl",
     "themedata", "colorschememapping", "latentstyles", "datastore", "object", "fldinst"))
_BREAKS = {"par": "\n", "line": "\n", "tab": "\t", "emdash": "\u2014", "endash": "\u2013",
           "lquote": "\u2018", "rquote": "\u2019", "ldblquote": "\u201c", "rdblquote": "\u201d",
           "bullet": "\u2022"}
_SYMBOLS = {"\\": "\\", "{": "{", "}": "}", "~": "\u00a0", "_": "\u2011", "\n": "\n", "\r": "\n"}


class _State:
    def __init__(self, skip=False, fallback=1):
        self.skip = skip          # the group is a destination without document text
        self.fallback = fallback  # characters that follow a \u as its fallback (\ucN)

    def copy(self):
        return _State(self.skip, self.fallback)


def read_rtf(data):
    """The document's text; data is bytes or text."""
    if isinstance(data, (bytes, bytearray)):
        data = bytes(data).decode("latin-1")
    return _Reader(data).run()


class _Reader:
    def __init__(self, text):
        self._text = text
        self._out = []
        self._state = _State()
        self._stack = []
        self._to_drop = 0       # fallback characters still to drop after a \u
        self._high = None       # a high surrogate waiting for its low half
        self._group_start = False

    def run(self):
        text = self._text
        i = 0
        while i < len(text):
            c = text[i]
            if c == "{":
                self._stack.append(self._state.copy())
                self._group_start = True
                i += 1
                continue
            starts_group, self._group_start = self._group_start, False
            if c == "}":
                if self._stack:
                    self._state = self._stack.pop()
                self._to_drop = 0
                i += 1
            elif c == "\\":
                i = self._control(i, starts_group)
            elif c in "\r\n":
                i += 1
            else:
                self._emit(c)
                i += 1
        self._flush_high()
        return "".join(self._out)

    def _control(self, i, starts_group):
        text = self._text
        word = _CONTROL_WORD.match(text, i)
        if word:
            self._word(word.group(1), word.group(2), starts_group)
            return word.end()
        symbol = text[i + 1:i + 2]
        if symbol == "'":
            pair = _HEX.match(text, i + 2)
            if pair:
                self._emit(bytes([int(pair.group(0), 16)]).decode("cp1252", errors="replace"))
                return i + 4
            return i + 2
        if symbol == "*":
            self._state.skip = True
        elif symbol in _SYMBOLS:
            self._emit(_SYMBOLS[symbol])
        return i + 2

    def _word(self, word, parameter, starts_group):
        if starts_group and word in _SKIPPED_DESTINATIONS:
            self._state.skip = True
            return
        if word == "uc" and parameter is not None:
            self._state.fallback = max(0, int(parameter))
        elif word == "u" and parameter is not None:
            self._unit(int(parameter) & 0xFFFF)
            self._to_drop = self._state.fallback
        elif word in _BREAKS:
            self._emit(_BREAKS[word])

    def _unit(self, unit):
        if self._state.skip:
            return
        if 0xD800 <= unit <= 0xDBFF:
            self._flush_high()
            self._high = unit
        elif 0xDC00 <= unit <= 0xDFFF and self._high is not None:
            self._out.append(chr(0x10000 + ((self._high - 0xD800) << 10) + (unit - 0xDC00)))
            self._high = None
        else:
            self._flush_high()
            self._out.append("\ufffd" if 0xDC00 <= unit <= 0xDFFF else chr(unit))

    def _emit(self, character):
        if self._to_drop > 0:
            self._to_drop -= 1
            return
        if self._state.skip:
            return
        self._flush_high()
        self._out.append(character)

    def _flush_high(self):
        # A high surrogate without its low half cannot stand alone in text.
        if self._high is not None:
            self._out.append("\ufffd")
            self._high = None
