/*
 * Turns a preference table into text and back again. The text is a JSON array of records, each an
 * object with a "key" member and one member named for the value's kind; list items are objects
 * with the value member only, and dictionaries are nested arrays of records. formatPrefsFile
 * checks every key and value before it builds any text; parsePrefsFile hands the text to Reader,
 * which takes only what the writer could have written and drops everything at the first byte that
 * does not fit. Both sides share kKindNames, the date shape and the depth limit kMaxNestingDepth,
 * so each table written reads back equal.
 */
#include "platform/prefs/PrefsFileFormat.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/clock/UtcCalendar.h"

namespace platform::prefs {

namespace {

// The character at index i is the digit for the six-bit value i; base64Digit maps a digit back to
// its index.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The member names of a value's kind, indexed by PrefValue::Kind.
constexpr const char* kKindNames[] = {"text", "number", "data", "list", "dictionary", "date"};

// "2019-03-05T14:07:09.000Z": the only shape of a date.
constexpr char kDateShape[] = "dddd-dd-ddTdd:dd:dd.dddZ";
// Less the terminating NUL: 24 characters.
constexpr size_t kDateLength = sizeof(kDateShape) - 1;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const std::string& text) {
    // Unsigned bytes, so the comparisons with 0x80 and above work.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end) {
        const unsigned char lead = *p++;
        if (lead < 0x80) {
            continue;
        }
        // The first continuation byte is in 0x80..0xBF unless the lead narrows it: E0 and F0 shut
        // out overlong forms, ED the surrogates and F4 everything above U+10FFFF. Example:
        // "\xED\xA0\x80" fails because 0xA0 is above 0x9F. Leads C0, C1, F5 and up and stray
        // continuation bytes reach the else branch.
        size_t follow = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The length test comes first so that *p is read only when the byte is there.
        if (static_cast<size_t>(end - p) < follow || *p < low || *p > high) {
            return false;
        }
        // The later continuation bytes always take the plain range.
        for (size_t i = 1; i < follow; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) {
                return false;
            }
        }
        p += follow;
    }
    return true;
}

// EILSEQ or EINVAL when the value cannot be written, else 0.
int checkValue(const PrefValue& value, int depth) {
    // Numbers and data need no checks.
    if (const std::string* text = value.asText()) {
        return isValidUtf8(*text) ? 0 : EILSEQ;
    }
    if (const std::vector<PrefValue>* items = value.asList()) {
        // A value in a top-level record is at depth 0 and each enclosing list or dictionary adds
        // one; a list or dictionary at kMaxNestingDepth is refused, the same limit
        // Reader::readValue applies.
        if (depth >= kMaxNestingDepth) {
            return EINVAL;
        }
        for (const PrefValue& item : *items) {
            if (const int error = checkValue(item, depth + 1)) {
                return error;
            }
        }
    }
    if (const PrefValue::Dictionary* entries = value.asDictionary()) {
        if (depth >= kMaxNestingDepth) {
            return EINVAL;
        }
        for (const auto& [key, entry] : *entries) {
            if (!isValidUtf8(key)) {
                return EILSEQ;
            }
            if (const int error = checkValue(entry, depth + 1)) {
                return error;
            }
        }
    }
    // appendDate writes exactly four year digits and decodeDate refuses year 0, so only years 1 to
    // 9999 round-trip.
    if (const PrefDate* date = value.asDate()) {
        const int64_t year = clock::utcFields(date->utcMilliseconds).year;
        if (year < 1 || year > 9999) {
            return EINVAL;
        }
    }
    return 0;
}

// Bytes from 0x80 up are copied as they are, since checkValue has passed the text as UTF-8 before
// any text is built.
void appendString(std::string& out, const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += kHex[(c >> 4) & 0xF];
                    out += kHex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void appendBase64(std::string& out, const std::vector<uint8_t>& bytes) {
    out += '"';
    size_t i = 0;
    // Each whole group of three bytes becomes four digits.
    for (; i + 3 <= bytes.size(); i += 3) {
        // The bytes are promoted to int before the shifts, so no bits are lost.
        const uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kBase64Alphabet[(group >> 18) & 63];
        out += kBase64Alphabet[(group >> 12) & 63];
        out += kBase64Alphabet[(group >> 6) & 63];
        out += kBase64Alphabet[group & 63];
    }
    // One or two bytes are left over: {1} becomes "AQ==" and {1, 2} becomes "AQI=".
    const size_t rest = bytes.size() - i;
    if (rest != 0) {
        const uint32_t group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        out += kBase64Alphabet[(group >> 18) & 63];
        out += kBase64Alphabet[(group >> 12) & 63];
        out += rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    out += '"';
}

// A date checked by checkValue.
void appendDate(std::string& out, PrefDate date) {
    // checkValue has held the year to 1..9999, so the text is exactly kDateLength characters and
    // fits the buffer.
    const clock::UtcFields fields = clock::utcFields(date.utcMilliseconds);
    char text[kDateLength + 1];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", static_cast<int>(fields.year),
                  fields.month, fields.day, fields.hour, fields.minute, fields.second, fields.millisecond);
    out += '"';
    out += text;
    out += '"';
}

// Only the text appendDate writes, with the fields in their ranges.
bool decodeDate(const std::string& text, PrefDate& out) {
    // Any other length, even one digit more in the year, is refused before the shape is compared.
    if (text.size() != kDateLength) {
        return false;
    }
    for (size_t i = 0; i < kDateLength; ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        // A 'd' in the shape asks for a digit; every other character must match the shape exactly.
        if (kDateShape[i] == 'd' ? !digit : text[i] != kDateShape[i]) {
            return false;
        }
    }
    const auto number = [&](size_t at, size_t length) {
        int value = 0;
        for (size_t i = at; i < at + length; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    clock::UtcFields fields;
    fields.year = number(0, 4);
    fields.month = number(5, 2);
    fields.day = number(8, 2);
    fields.hour = number(11, 2);
    fields.minute = number(14, 2);
    fields.second = number(17, 2);
    fields.millisecond = number(20, 3);
    // Text that fits the shape is still refused when clock::utcMilliseconds gives no moment for
    // its fields or the year is 0.
    const std::optional<int64_t> moment = clock::utcMilliseconds(fields);
    if (fields.year < 1 || !moment) {
        return false;
    }
    out.utcMilliseconds = *moment;
    return true;
}

// Declared ahead because dictionaries make appendRecord and appendValueMember call each other.
void appendValueMember(std::string& out, const PrefValue& value);

// {"key": <key>, "<kind>": <payload>}
void appendRecord(std::string& out, const std::string& key, const PrefValue& value) {
    out += "{\"key\": ";
    appendString(out, key);
    out += ", ";
    appendValueMember(out, value);
    out += '}';
}

// "<kind>": <payload>
void appendValueMember(std::string& out, const PrefValue& value) {
    out += '"';
    // Kind follows the variant's order, so its number indexes kKindNames.
    out += kKindNames[static_cast<int>(value.kind())];
    out += "\": ";
    switch (value.kind()) {
        case PrefValue::Kind::kText:
            appendString(out, *value.asText());
            break;
        case PrefValue::Kind::kNumber:
            out += std::to_string(*value.asNumber());
            break;
        case PrefValue::Kind::kData:
            appendBase64(out, *value.asData());
            break;
        // List items carry no key; Reader::readList reads them with a null key.
        case PrefValue::Kind::kList: {
            out += '[';
            const char* separator = "";
            for (const PrefValue& item : *value.asList()) {
                out += separator;
                out += '{';
                appendValueMember(out, item);
                out += '}';
                separator = ", ";
            }
            out += ']';
            break;
        }
        // A dictionary is written like the file itself, an array of records in key order, so
        // Reader::readRecords reads both.
        case PrefValue::Kind::kDictionary: {
            out += '[';
            const char* separator = "";
            for (const auto& [key, entry] : *value.asDictionary()) {
                out += separator;
                appendRecord(out, key, entry);
                separator = ", ";
            }
            out += ']';
            break;
        }
        case PrefValue::Kind::kDate:
            appendDate(out, *value.asDate());
            break;
    }
}

// -1 for '=' and every other character outside the alphabet.
int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Only the text appendBase64 writes: whole groups, padding at the end only, unused bits zero.
bool decodeBase64(const std::string& text, std::vector<uint8_t>& out) {
    // Whole groups only; empty text gives no bytes.
    if (text.size() % 4 != 0) {
        return false;
    }
    out.clear();
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding counts only in the last group; an '=' anywhere else reaches base64Digit and
        // fails.
        const size_t padding = !last ? 0 : text[i + 3] != '=' ? 0 : text[i + 2] != '=' ? 1 : 2;
        uint32_t group = 0;
        for (size_t j = 0; j < 4; ++j) {
            // Padded places count as zero digits.
            const int digit = j < 4 - padding ? base64Digit(text[i + j]) : 0;
            if (digit < 0) {
                return false;
            }
            group = (group << 6) | static_cast<uint32_t>(digit);
        }
        out.push_back(static_cast<uint8_t>(group >> 16));
        if (padding < 2) {
            out.push_back(static_cast<uint8_t>(group >> 8));
        } else if ((group & 0xFFFF) != 0) {
            return false;
        }
        if (padding < 1) {
            out.push_back(static_cast<uint8_t>(group));
        } else if ((group & 0xFF) != 0) {
            return false;
        }
    }
    return true;
}

// Code points come only from readEscape, never a surrogate and at most U+10FFFF, so four bytes are
// the most needed.
void appendUtf8(std::string& out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// A recursive descent over the one shape the writer makes. Every step answers false at the first byte
// that does not fit; the caller then drops everything read.
class Reader {
public:
    // Keeps pointers into text, which must outlive the Reader.
    explicit Reader(const std::string& text) : p_(text.data()), end_(text.data() + text.size()) {}

    // After the top array, only blanks may follow.
    bool readFile(PrefTable& out) {
        if (!readRecords(out, 0)) {
            return false;
        }
        skipBlanks();
        return p_ == end_;
    }

private:
    void skipBlanks() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
            ++p_;
        }
    }

    // Skips blanks, then takes c when it comes next.
    bool take(char c) {
        skipBlanks();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }

    // An array of records with keys given once each: the file, or a dictionary at depth.
    bool readRecords(PrefValue::Dictionary& out, int depth) {
        // Also reads a dictionary's entries, so the depth is passed on to each record's value.
        if (!take('[')) {
            return false;
        }
        if (take(']')) {
            return true;
        }
        do {
            std::string key;
            // PrefValue has no default constructor, so a placeholder is built that readValue then
            // replaces.
            PrefValue value = PrefValue::number(0);
            // A key given twice makes emplace fail, and the whole file is refused.
            if (!readObject(&key, value, depth) || !out.emplace(std::move(key), std::move(value)).second) {
                return false;
            }
        } while (take(','));
        // A comma before ']' fails, since readObject then finds ']' where it needs '{'.
        return take(']');
    }

    // A record (key given) or a list item (key null): one value member, and a "key" member for records.
    bool readObject(std::string* key, PrefValue& value, int depth) {
        if (!take('{')) {
            return false;
        }
        bool haveKey = false;
        bool haveValue = false;
        // The key and the value member may come in either order.
        do {
            std::string name;
            if (!readString(name) || !take(':')) {
                return false;
            }
            // "key" counts only in a record and only once; any other name, or "key" again, is
            // taken as a kind and must pass readValue.
            if (key != nullptr && !haveKey && name == "key") {
                if (!readString(*key)) {
                    return false;
                }
                haveKey = true;
            } else if (!haveValue && readValue(name, value, depth)) {
                haveValue = true;
            } else {
                return false;
            }
        } while (take(','));
        // Each object needs its value member, and a record needs its key too.
        return take('}') && haveValue && (key == nullptr || haveKey);
    }

    // The payload of the member called kind.
    bool readValue(const std::string& kind, PrefValue& value, int depth) {
        if (kind == kKindNames[0]) {
            std::string text;
            if (!readString(text)) {
                return false;
            }
            value = PrefValue::text(std::move(text));
        } else if (kind == kKindNames[1]) {
            int64_t number = 0;
            if (!readNumber(number)) {
                return false;
            }
            value = PrefValue::number(number);
        } else if (kind == kKindNames[2]) {
            std::string text;
            std::vector<uint8_t> bytes;
            if (!readString(text) || !decodeBase64(text, bytes)) {
                return false;
            }
            value = PrefValue::data(std::move(bytes));
        } else if (kind == kKindNames[3] && depth < kMaxNestingDepth) {
            std::vector<PrefValue> items;
            if (!readList(items, depth)) {
                return false;
            }
            value = PrefValue::list(std::move(items));
        } else if (kind == kKindNames[4] && depth < kMaxNestingDepth) {
            PrefValue::Dictionary entries;
            if (!readRecords(entries, depth + 1)) {
                return false;
            }
            value = PrefValue::dictionary(std::move(entries));
        } else if (kind == kKindNames[5]) {
            std::string text;
            PrefDate date;
            if (!readString(text) || !decodeDate(text, date)) {
                return false;
            }
            value = PrefValue::date(date);
        } else {
            return false;
        }
        return true;
    }

    bool readList(std::vector<PrefValue>& items, int depth) {
        if (!take('[')) {
            return false;
        }
        if (take(']')) {
            return true;
        }
        do {
            // The items sit one level deeper than the list.
            PrefValue item = PrefValue::number(0);
            if (!readObject(nullptr, item, depth + 1)) {
                return false;
            }
            items.push_back(std::move(item));
        } while (take(','));
        return take(']');
    }

    // Used for keys, member names and every string payload.
    bool readString(std::string& out) {
        if (!take('"')) {
            return false;
        }
        while (p_ < end_) {
            const char c = *p_++;
            if (c == '"') {
                // Raw bytes are copied as they come, so the decoded text must still be strict
                // UTF-8.
                return isValidUtf8(out);
            }
            // appendString escapes every control byte, so a raw one cannot come from the writer.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                out += c;
            } else if (!readEscape(out)) {
                return false;
            }
        }
        // The text ended inside the string.
        return false;
    }

    bool readEscape(std::string& out) {
        if (p_ == end_) {
            return false;
        }
        switch (*p_++) {
            case '"':
                out += '"';
                return true;
            case '\\':
                out += '\\';
                return true;
            // The other JSON escapes are read as well, though appendString never writes them.
            case '/':
                out += '/';
                return true;
            case 'b':
                out += '\b';
                return true;
            case 'f':
                out += '\f';
                return true;
            case 'n':
                out += '\n';
                return true;
            case 'r':
                out += '\r';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'u':
                break;
            default:
                return false;
        }
        uint32_t unit = 0;
        if (!readHex4(unit) || (unit >= 0xDC00 && unit <= 0xDFFF)) {
            return false;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            uint32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
                return false;
            }
            p_ += 2;
            if (!readHex4(low) || low < 0xDC00 || low > 0xDFFF) {
                return false;
            }
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, unit);
        return true;
    }

    bool readHex4(uint32_t& out) {
        // Shifts into out, so callers start it at zero.
        if (end_ - p_ < 4) {
            return false;
        }
        for (int i = 0; i < 4; ++i) {
            const char c = *p_++;
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) {
                return false;
            }
            out = (out << 4) | static_cast<uint32_t>(digit);
        }
        return true;
    }

    // A whole number within the signed 64-bit range: no fraction, no exponent, no leading zeros.
    bool readNumber(int64_t& out) {
        // Blanks may come before the sign but not between it and the digits.
        skipBlanks();
        const bool negative = p_ < end_ && *p_ == '-';
        if (negative) {
            ++p_;
        }
        // The negative side allows one more, 2^63, so the most negative number can be read.
        const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
        uint64_t magnitude = 0;
        const char* first = p_;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
            const auto digit = static_cast<uint64_t>(*p_ - '0');
            // Checked before the multiply, so magnitude never wraps: with 922337203685477580 read,
            // a final 8 passes the negative limit but not the positive one, where (limit - 8) / 10
            // is 922337203685477579.
            if (magnitude > (limit - digit) / 10) {
                return false;
            }
            magnitude = magnitude * 10 + digit;
            ++p_;
        }
        // No digits at all, or a leading zero as in "01", is refused; "0" and "-0" are read as 0.
        if (p_ == first || (*first == '0' && p_ - first > 1)) {
            return false;
        }
        // The negation is done in unsigned arithmetic, so a magnitude of 2^63 becomes the most
        // negative int64_t.
        out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
        return true;
    }

    const char* p_;
    const char* end_;
};

}  // namespace

// The key is checked first, so a bad key gives EILSEQ even when the value would fail too.
int checkPrefsRecord(const std::string& key, const PrefValue& value) {
    if (!isValidUtf8(key)) {
        return EILSEQ;
    }
    return checkValue(value, 0);
}

// Every record is checked before any text is made, so on an error out is left as it was. An empty
// table gives "[]\n"; otherwise each record takes a line of its own, indented by two spaces,
// between "[\n" and "\n]\n".
int formatPrefsFile(const PrefTable& table, std::string& out) {
    for (const auto& [key, value] : table) {
        if (const int error = checkPrefsRecord(key, value)) {
            return error;
        }
    }
    std::string text = "[";
    const char* separator = "\n";
    for (const auto& [key, value] : table) {
        text += separator;
        text += "  ";
        appendRecord(text, key, value);
        separator = ",\n";
    }
    text += table.empty() ? "]\n" : "\n]\n";
    out = std::move(text);
    return 0;
}

// Parses into a local table, so out changes only when the whole text is read.
bool parsePrefsFile(const std::string& text, PrefTable& out) {
    PrefTable table;
    if (!Reader(text).readFile(table)) {
        return false;
    }
    out = std::move(table);
    return true;
}

}  // namespace platform::prefs
