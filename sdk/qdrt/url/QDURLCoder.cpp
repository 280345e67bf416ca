#include "qdrt/url/QDURLCoder.h"

#include <cstddef>
#include <cstring>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDSecureWipe.h"
#include "qdrt/strings/QDCharsetConversion.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Per ASCII code: the character itself when it stays as it is, '%' when it is escaped.
struct EncodingTable {
    char entries[128];
};

constexpr bool staysUnescaped(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' ||
           c == '\'' || c == '(' || c == ')' || c == '*' || c == '-' || c == '.' || c == '_';
}

constexpr EncodingTable makeEncodingTable() {
    EncodingTable table{};
    for (int code = 0; code < 128; ++code) {
        table.entries[code] = staysUnescaped(static_cast<char>(code)) ? static_cast<char>(code) : '%';
    }
    return table;
}

constexpr EncodingTable kEncodingTable = makeEncodingTable();

constexpr const char* kSchemeCharacters = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+.-";
constexpr const char* kUrlCharacters =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ$-_.+%!*'(),/?&=#@~|:;";
constexpr const char* kEscapeCharacters = "%0123456789ABCDEFabcdef";

// The text is cut to this many bytes, terminator included, before an e-mail address is tested.
constexpr size_t kEmailBufferSize = 1278;  // bytes
// A local part must stay below this many characters.
constexpr size_t kMaxLocalPartChars = 64;
constexpr size_t kMaxDomainChars = 255;
// The characters that RFC 5322 reserves; the at sign and the double quote among them.
constexpr const char* kEmailSpecials = "()<>,;:\\[]@\"";

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool isOneOf(char c, const char* characters) {
    return c != '\0' && std::strchr(characters, c) != nullptr;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Encodes length bytes into out, which has room for three bytes per input byte; answers the bytes
// written. With keepSeparators the path separators are copied as they are.
size_t encodeBytes(const char* text, size_t length, char* out, bool spaceAsPlus, bool keepSeparators) {
    char* next = out;
    for (size_t index = 0; index < length; ++index) {
        const unsigned char byte = static_cast<unsigned char>(text[index]);
        if (byte == ' ' && spaceAsPlus) {
            *next++ = '+';
        } else if ((byte < 128 && kEncodingTable.entries[byte] != '%') ||
                   (keepSeparators && isSeparator(text[index]))) {
            *next++ = static_cast<char>(byte);
        } else {
            *next++ = '%';
            *next++ = kHexDigits[byte >> 4];
            *next++ = kHexDigits[byte & 0x0F];
        }
    }
    return static_cast<size_t>(next - out);
}

// Decodes length bytes into out, which has room for as many; answers the bytes written. A decoded zero
// byte ends the text, or with pathPieces only the piece it stands in, whose rest is dropped up to the
// next separator; separators are then copied as they are.
size_t decodeBytes(const char* text, size_t length, char* out, bool pathPieces) {
    char* next = out;
    size_t index = 0;
    while (index < length) {
        const char c = text[index];
        if (pathPieces && isSeparator(c)) {
            *next++ = c;
            ++index;
            continue;
        }
        char decoded = c;
        size_t taken = 1;
        if (c == '+') {
            decoded = ' ';
        } else if (c == '%' && length - index > 2 && hexValue(text[index + 1]) >= 0 &&
                   hexValue(text[index + 2]) >= 0) {
            decoded = static_cast<char>(hexValue(text[index + 1]) << 4 | hexValue(text[index + 2]));
            taken = 3;
        }
        index += taken;
        if (decoded != '\0') {
            *next++ = decoded;
            continue;
        }
        if (!pathPieces) {
            break;
        }
        while (index < length && !isSeparator(text[index])) {
            ++index;
        }
    }
    return static_cast<size_t>(next - out);
}

// Makes room for capacity bytes in out, keeping its text until the room is there, then lets write
// replace the text; write answers the bytes it wrote. out takes the source's secure flag before it
// receives any byte. 2004, out untouched, when the room cannot be had.
template <typename Write>
QDResult rewrite(QDString& out, size_t capacity, bool secure, Write write) {
    char* buffer = out.getWritableBuffer(capacity);
    if (out.getNumBytesAllocated() < capacity) {
        out.releaseWritableBuffer(QDString::npos);
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    if (secure) {
        out.setSecure(true);
    }
    const size_t used = write(buffer);
    buffer[used] = '\0';
    out.releaseWritableBuffer(used);
    return QDError::eNoError;
}

QDResult encodeText(QDString& out, const QDString& text, bool spaceAsPlus, bool keepSeparators) {
    if (&out == &text) {
        const QDString copy(text);
        if (copy.getLength() != text.getLength()) {
            return QD_ERROR_RETURNED(QDError::eNoMemory);
        }
        return encodeText(out, copy, spaceAsPlus, keepSeparators);
    }
    const size_t length = text.getLength();
    if (length > (QDString::npos - 1) / 3) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    QDResult result = rewrite(out, length * 3 + 1, text.isSecure(), [&](char* buffer) {
        return encodeBytes(text.c_str(), length, buffer, spaceAsPlus, keepSeparators);
    });
    if (result._isQDResultError()) {
        return QD_ERROR_RETURNED(result);
    }
    return result;
}

QDResult decodeText(QDString& out, const QDString& text, bool pathPieces) {
    if (&out == &text) {
        const QDString copy(text);
        if (copy.getLength() != text.getLength()) {
            return QD_ERROR_RETURNED(QDError::eNoMemory);
        }
        return decodeText(out, copy, pathPieces);
    }
    const size_t length = text.getLength();
    QDResult result = rewrite(out, length + 1, text.isSecure(), [&](char* buffer) {
        return decodeBytes(text.c_str(), length, buffer, pathPieces);
    });
    if (result._isQDResultError()) {
        return QD_ERROR_RETURNED(result);
    }
    return result;
}

// ---- E-mail addresses.

// Walks the characters of a NUL-terminated UTF-8 text: an ASCII byte, or a whole multi-byte sequence
// counted as one character.
class CharacterCursor {
public:
    explicit CharacterCursor(const char* text) : text_(text) {}

    bool atEnd() const { return text_[position_] == '\0'; }
    // The byte at the cursor; a multi-byte character shows as its first byte (128 or above).
    unsigned char current() const { return static_cast<unsigned char>(text_[position_]); }
    // The byte after the character at the cursor.
    char following() const { return text_[position_ + sequenceLength()]; }
    // Moves past the character at the cursor; false, without moving, when it is not valid UTF-8.
    bool advance() {
        const size_t length = sequenceLength();
        if (length == 0) {
            return false;
        }
        position_ += length;
        return true;
    }

private:
    // 0 for a sequence that is malformed, or that decodes to no character (an overlong form, a
    // surrogate or a value beyond U+10FFFF, which the decoder reads as U+FFFD).
    size_t sequenceLength() const {
        const auto* bytes = reinterpret_cast<const uint8_t*>(text_ + position_);
        if (bytes[0] < 128) {
            return 1;
        }
        size_t next = 0;
        bool valid = false;
        const uint32_t character = qdUtf8Decode(bytes, QDString::npos, next, valid);
        const bool replacement = character == kQDReplacementChar &&
                                 !(next == 3 && bytes[0] == 0xEF && bytes[1] == 0xBF && bytes[2] == 0xBD);
        return valid && !replacement ? next : 0;
    }

    const char* text_;
    size_t position_ = 0;
};

bool isControlOrDelete(unsigned char c) {
    return c < 33 || c == 127;
}

bool isEmailSpecial(unsigned char c) {
    return isOneOf(static_cast<char>(c), kEmailSpecials);
}

// Reads the local part up to the at sign (the cursor is left on it, or at the end). 0, or a reason.
uint32_t checkLocalPart(CharacterCursor& cursor, size_t& characters, bool& endsWithDot) {
    bool inQuotes = false;
    bool afterBackslash = false;
    unsigned char previous = 0;
    characters = 0;
    while (!cursor.atEnd()) {
        const unsigned char c = cursor.current();
        if (!inQuotes) {
            if (c == '@') {
                break;
            }
            if (c == '"') {
                // A quoted string may only open the local part or follow a dot.
                if (characters != 0 && previous != '.') {
                    return QDURLCoder::kReasonLocalPartChar;
                }
                inQuotes = true;
            } else if (isControlOrDelete(c) || isEmailSpecial(c)) {
                return QDURLCoder::kReasonLocalPartChar;
            }
        } else if (afterBackslash) {
            // The escaped character is taken as it is, a blank or a quote included.
            if ((c < 32) || c == 127) {
                return QDURLCoder::kReasonLocalPartChar;
            }
            afterBackslash = false;
        } else if (c == '\\') {
            afterBackslash = true;
        } else if (c == '"') {
            inQuotes = false;
            const char next = cursor.following();
            if (next != '.' && next != '@') {
                return QDURLCoder::kReasonBadQuoteOrEnd;
            }
        } else if (isControlOrDelete(c)) {
            return QDURLCoder::kReasonLocalPartChar;
        }
        if (!cursor.advance()) {
            return QDURLCoder::kReasonBadUtf8;
        }
        previous = c;
        ++characters;
    }
    if (inQuotes) {
        return QDURLCoder::kReasonBadQuoteOrEnd;
    }
    endsWithDot = previous == '.';
    return 0;
}

// Reads the domain after the at sign to the end of the text. 0, or a reason.
uint32_t checkDomain(CharacterCursor& cursor) {
    if (cursor.atEnd()) {
        return QDURLCoder::kReasonEmptyDomain;
    }
    size_t characters = 0;
    bool hasDot = false;
    unsigned char previous = 0;
    while (!cursor.atEnd()) {
        const unsigned char c = cursor.current();
        if (c == '.') {
            if (characters == 0 || previous == '.') {
                return QDURLCoder::kReasonDomainDots;
            }
            hasDot = true;
        } else if (isControlOrDelete(c) || isEmailSpecial(c)) {
            return QDURLCoder::kReasonDomainChar;
        }
        if (!cursor.advance()) {
            return QDURLCoder::kReasonBadUtf8;
        }
        previous = c;
        ++characters;
    }
    if (previous == '.') {
        return QDURLCoder::kReasonDomainDots;
    }
    if (characters > kMaxDomainChars) {
        return QDURLCoder::kReasonDomainLong;
    }
    return hasDot ? 0 : QDURLCoder::kReasonDomainDots;
}

uint32_t checkEmailAddress(const char* text) {
    if (text[0] == '.') {
        return QDURLCoder::kReasonLeadingDot;
    }
    CharacterCursor cursor(text);
    size_t localCharacters = 0;
    bool localEndsWithDot = false;
    if (uint32_t reason = checkLocalPart(cursor, localCharacters, localEndsWithDot)) {
        return reason;
    }
    if (localCharacters > kMaxLocalPartChars) {
        return QDURLCoder::kReasonLocalPartLong;
    }
    if (cursor.atEnd()) {
        return QDURLCoder::kReasonNoAtSign;
    }
    if (localCharacters == 0) {
        return QDURLCoder::kReasonEmptyLocalPart;
    }
    if (localEndsWithDot) {
        return QDURLCoder::kReasonBadQuoteOrEnd;
    }
    cursor.advance();
    return checkDomain(cursor);
}

}  // namespace

QDResult QDURLCoder::encode(QDString& out, const QDString& text, bool spaceAsPlus) {
    return encodeText(out, text, spaceAsPlus, false);
}

QDResult QDURLCoder::decode(QDString& out, const QDString& text) {
    return decodeText(out, text, false);
}

QDResult QDURLCoder::encodePath(QDString& out, const QDString& path, bool spaceAsPlus) {
    return encodeText(out, path, spaceAsPlus, true);
}

QDResult QDURLCoder::decodePath(QDString& out, const QDString& path) {
    return decodeText(out, path, true);
}

QDResult QDURLCoder::isValidUrl(const QDString& url, bool schemeOptional) {
    const char* text = url.c_str();
    const size_t length = url.getLength();
    const char* colon = std::strchr(text, ':');
    size_t restStart = 0;
    if (colon != nullptr) {
        for (const char* c = text; c < colon; ++c) {
            if (!isOneOf(*c, kSchemeCharacters)) {
                return QDStatus::eNo;
            }
        }
        restStart = static_cast<size_t>(colon - text) + 1;
    } else if (!schemeOptional) {
        return QDStatus::eNo;
    }
    for (size_t index = restStart; index < length; ++index) {
        if (!isOneOf(text[index], kUrlCharacters)) {
            return QDStatus::eNo;
        }
    }
    for (size_t index = restStart; index < length; ++index) {
        if (text[index] != '%') {
            continue;
        }
        if (length - index < 3 || !isOneOf(text[index + 1], kEscapeCharacters) ||
            !isOneOf(text[index + 2], kEscapeCharacters)) {
            return QDStatus::eNo;
        }
        uint32_t value = 0;
        const QDResult converted = url.substr(index + 1, 2).toUInt32(value, 16);
        if (converted._isQDResultError()) {
            return QD_ERROR_RETURNED(converted);
        }
        if (value < 32) {
            return QDStatus::eNo;
        }
    }
    return QDStatus::eYes;
}

QDResult QDURLCoder::isValidEmailAddress(const QDString& address, uint32_t* reason) {
    char buffer[kEmailBufferSize];
    uint32_t found = 0;
    if (address.copyTo(reinterpret_cast<uint8_t*>(buffer), sizeof(buffer), nullptr, true)
            ._isQDResultError()) {
        found = kReasonBadQuoteOrEnd;
    } else {
        found = checkEmailAddress(buffer);
    }
    if (address.isSecure()) {
        qdSecureWipe(buffer, sizeof(buffer));
    }
    if (found == 0) {
        return QDStatus::eYes;
    }
    if (reason != nullptr) {
        *reason = found;
    }
    return QDStatus::eNo;
}
