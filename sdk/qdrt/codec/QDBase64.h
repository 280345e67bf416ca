// Base64 with the standard alphabet of RFC 4648, "=" padding and optional CRLF line breaks. The
// decoder is lenient on purpose: it passes over every character outside the alphabet (white space,
// line breaks, the URL-safe "-" and "_"), stops at the first "=" and needs no padding. Stateless;
// every operation touches only its arguments.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qdrt/core/QDResult.h"

class QDMemBlock;
class QDNarrowStringBase;
class QDString;

class QDBase64 {
public:
    QDBase64() = delete;

    // The text of the bytes from begin up to end into out (emptied first). A lineLength above 0 is
    // rounded up to a multiple of 4 and breaks the text into lines of that many characters with
    // "\r\n" between them, never at the end. 2002 for a null begin, 2021 for begin beyond end.
    static QDResult encodeRange(QDString& out, const uint8_t* begin, const uint8_t* end, size_t lineLength);
    static QDResult encode(QDString& out, const uint8_t* data, size_t size, size_t lineLength);
    // The text's UTF-8 bytes together with its terminating zero byte.
    static QDResult encode(QDString& out, const QDString& text, size_t lineLength);
    // The narrow text's bytes together with its terminating zero byte, into a narrow string, which
    // becomes secure when the text is.
    static QDResult encode(QDNarrowStringBase& out, const QDNarrowStringBase& text, size_t lineLength);
    // The bytes from begin up to end into a narrow string, which is left not secure.
    static QDResult encode(QDNarrowStringBase& out, const uint8_t* begin, const uint8_t* end,
                           size_t lineLength);

    // The bytes of the text from begin up to end into out. 2002 for a null begin, 2021 for begin
    // beyond end; 2005 when one character is left over after the last group of four, out then
    // holding the bytes decoded before it.
    static QDResult decodeRange(QDMemBlock& out, const uint8_t* begin, const uint8_t* end);
    static QDResult decode(QDMemBlock& out, const QDString& text);
    // The text up to its terminating zero.
    static QDResult decode(QDMemBlock& out, const char* text);
    static QDResult decode(QDMemBlock& out, const uint8_t* data, size_t size);
    // The decoded bytes up to the first zero byte among them as text.
    static QDResult decode(QDString& out, const QDString& text);

    // The value of one character of the alphabet, 255 for any other character.
    static uint8_t decodeChar(char c);
};
