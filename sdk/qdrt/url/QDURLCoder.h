// Percent-coding of text for URLs and forms: whole texts, paths piece by piece, and the tests whether a
// text is an acceptable URL or e-mail address. Static operations only; they work on their arguments and
// are safe on any thread.
//
// Encoding keeps the letters, the digits and ! ' ( ) * - . _ and writes every other byte as "%" and two
// lower-case hexadecimal digits. An output takes the input's secure flag, so that a coded secret is
// wiped like the secret itself.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/strings/QDString.h"

class QDURLCoder {
public:
    QDURLCoder() = delete;

    // The escaped form of the text's UTF-8 bytes into out; a blank becomes "+" with spaceAsPlus, else
    // "%20". Fails (2004) only when out cannot grow; the failure is handed up with "Error returned".
    static QDResult encode(QDString& out, const QDString& text, bool spaceAsPlus);
    // The unescaped form into out: "+" becomes a blank, "%" with two hexadecimal digits (either case) the
    // byte they give. A "%" without two hexadecimal digits after it stays as it is. The decoded text ends
    // at its first zero byte, so "%00" ends it. Fails (2004) only when out cannot grow.
    static QDResult decode(QDString& out, const QDString& text);

    // encode and decode applied to every non-empty piece between the separators "/" and "\", which are
    // copied as they are. An empty path gives an empty out; on failure out is untouched.
    static QDResult encodePath(QDString& out, const QDString& path, bool spaceAsPlus);
    static QDResult decodePath(QDString& out, const QDString& path);

    // QDStatus::eYes when the text is a scheme of letters, digits and + . - followed by ":" and URL
    // characters, every "%" followed by two hexadecimal digits that give no control character; without
    // ":" the text is tested as the part after it when schemeOptional is set. QDStatus::eNo otherwise.
    // A failure only when the digits after a "%" do not convert ("%%4").
    static QDResult isValidUrl(const QDString& url, bool schemeOptional);
    // QDStatus::eYes for a well-formed e-mail address, else QDStatus::eNo with the reason, when reason is
    // not null, set to one of the codes below. Never a failure.
    static QDResult isValidEmailAddress(const QDString& address, uint32_t* reason);

    // The reasons of isValidEmailAddress.
    static constexpr uint32_t kReasonBadUtf8 = 1;         // a byte sequence that is not valid UTF-8
    static constexpr uint32_t kReasonNoAtSign = 2;        // no at sign
    static constexpr uint32_t kReasonEmptyLocalPart = 3;  // nothing before the at sign
    static constexpr uint32_t kReasonLocalPartLong = 4;   // a local part of 65 characters or more
    static constexpr uint32_t kReasonLeadingDot = 5;      // the text begins with "."
    static constexpr uint32_t kReasonLocalPartChar = 6;   // a character not allowed in the local part
    static constexpr uint32_t kReasonEmptyDomain = 7;     // nothing after the at sign
    static constexpr uint32_t kReasonDomainLong = 8;      // a domain of more than 255 characters
    static constexpr uint32_t kReasonDomainDots = 9;      // a "." at either end, two in a row, or none
    static constexpr uint32_t kReasonDomainChar = 10;     // a character not allowed in the domain
    static constexpr uint32_t kReasonBadQuoteOrEnd = 11;  // a quoted string not closed or not followed by
                                                          // "." or the at sign, a local part ending with
                                                          // ".", or a text that cannot be taken as UTF-8
};
