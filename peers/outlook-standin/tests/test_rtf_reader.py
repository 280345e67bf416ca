import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from rtf_reader import read_rtf  # noqa: E402

HEADER = r"{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Helvetica;}}{\colortbl;\red0\green0\blue0;}"


class RtfReaderTest(unittest.TestCase):
    CASES = (
        ("empty document", HEADER + "}", ""),
        ("plain text", HEADER + r"\f0\fs24 Join the meeting}", "Join the meeting"),
        ("escaped backslash and braces", HEADER + r"a\\b \{c\}}", "a\\b {c}"),
        ("paragraphs and lines", HEADER + "one\\par\ntwo\\line three\\par}", "one\ntwo\nthree\n"),
        ("raw line breaks are no text", HEADER + "one\r\ntwo}", "onetwo"),
        ("e acute as a unit with its fallback", HEADER + r"caf\u233?}", "caf\u00e9"),
        ("euro sign", HEADER + r"\u8364?5}", "\u20ac5"),
        ("negative unit above 32767", HEADER + r"\u-257?}", "\ufeff"),
        ("emoji as a surrogate pair", HEADER + r"\u-10179?\u-8704?!}", "\U0001f600!"),
        ("lone high surrogate", HEADER + r"\u-10179?x}", "\ufffdx"),
        ("longer fallback", HEADER + r"\uc2\u233 e'x}", "\u00e9x"),
        ("no fallback", HEADER + r"\uc0\u233 x}", "\u00e9x"),
        ("Windows-1252 byte", HEADER + r"\'e9\'80}", "\u00e9\u20ac"),
        ("ignorable destination", HEADER + r"{\*\generator Writer 1.0;}text}", "text"),
        ("document information", HEADER + r"{\info{\title Hidden}}shown}", "shown"),
        ("tab", HEADER + r"a\tab b}", "a\tb"),
        ("unbalanced closing brace", HEADER + "a}}}b", "ab"),
        ("truncated", HEADER + "abc\\", "abc"),
        ("control word at the end", HEADER + "abc\\par", "abc\n"),
    )

    def test_reads_the_document_text(self):
        for name, document, text in self.CASES:
            with self.subTest(name):
                self.assertEqual(read_rtf(document.encode("ascii")), text)

    # The documents the application's RTF writer makes of these texts, as its own tests expect them.
    WRITER_HEAD = r"{\rtf1\ansi\ansicpg1252\uc1\deff0{\fonttbl{\f0\fswiss Helvetica;}}\f0\fs24 "
    WRITER_CASES = (
        ("empty", "}", ""),
        ("braces and backslash", r"\{a\}\\b}", "{a}\\b"),
        ("e acute", r"caf\u233?}", "caf\u00e9"),
        ("euro", r"\u8364?5}", "\u20ac5"),
        ("above 0x7fff", r"\u-223?}", "\uff21"),
        ("emoji", r"\u-10179?\u-8704?}", "\U0001f600"),
        ("line breaks", r"a\par b\par c\par d}", "a\nb\nc\nd"),
        ("blank lines", r"a\par \par  b}", "a\n\n b"),
        ("tab and control", r"a\tab b\'01}", "a\tb\x01"),
        ("replacement", r"a\u-3?b}", "a\ufffdb"),
    )

    def test_reads_what_the_application_writes(self):
        for name, body, text in self.WRITER_CASES:
            with self.subTest(name):
                self.assertEqual(read_rtf((self.WRITER_HEAD + body).encode("ascii")), text)

    def test_bytes_beyond_ascii_count_as_latin_1(self):
        self.assertEqual(read_rtf(b"{\\rtf1 caf\xe9}"), "caf\u00e9")


if __name__ == "__main__":
    unittest.main()
