#include "qdrt/json/JsonReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "qdrt/json/JsonArray.h"
#include "qdrt/json/JsonObject.h"
#include "qdrt/json/JsonSlab.h"
#include "qdrt/json/JsonText.h"
#include "qdrt/json/JsonValueData.h"
#include "qdrt/memory/QDWordScan.h"

namespace foundation::json {

namespace {

// Byte classes of the reader, looked up once per byte.
enum ByteClass : uint8_t {
    kOther = 0,
    kSpace = 1,  // white space in the C locale: 09-0D and 20
    kPlain = 2,  // a string byte copied as it is: 01-7F but the quotation mark and the backslash
    kDigit = 4,  // 0-9
    kHex = 8,    // 0-9, a-f, A-F
};

constexpr std::array<uint8_t, 256> makeByteClasses() {
    std::array<uint8_t, 256> classes{};
    for (int c = 0x01; c < 0x80; ++c) {
        classes[c] = kPlain;
    }
    classes['"'] = kOther;
    classes['\\'] = kOther;
    for (int c = 0x09; c <= 0x0D; ++c) {
        classes[c] |= kSpace;
    }
    classes[' '] |= kSpace;
    for (int c = '0'; c <= '9'; ++c) {
        classes[c] |= kDigit | kHex;
    }
    for (int c = 'a'; c <= 'f'; ++c) {
        classes[c] |= kHex;
        classes[c - 'a' + 'A'] |= kHex;
    }
    return classes;
}

constexpr std::array<uint8_t, 256> kByteClasses = makeByteClasses();

// The length of the UTF-8 sequence a lead byte opens, in the old six-byte scheme; 0 for a byte
// that cannot lead (a continuation byte, FE, FF).
constexpr std::array<uint8_t, 256> makeSequenceLengths() {
    std::array<uint8_t, 256> lengths{};
    for (int c = 0x00; c < 0x80; ++c) {
        lengths[c] = 1;
    }
    for (int c = 0xC0; c < 0xE0; ++c) {
        lengths[c] = 2;
    }
    for (int c = 0xE0; c < 0xF0; ++c) {
        lengths[c] = 3;
    }
    for (int c = 0xF0; c < 0xF8; ++c) {
        lengths[c] = 4;
    }
    for (int c = 0xF8; c < 0xFC; ++c) {
        lengths[c] = 5;
    }
    lengths[0xFC] = 6;
    lengths[0xFD] = 6;
    return lengths;
}

constexpr std::array<uint8_t, 256> kSequenceLengths = makeSequenceLengths();

bool hasClass(char c, ByteClass byteClass) {
    return (kByteClasses[static_cast<uint8_t>(c)] & byteClass) != 0;
}

void appendUtf8(uint32_t codePoint, std::string& out) {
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

// The conversion a classic-locale stream extraction of a double makes; only reached for values
// whose magnitude lies outside the range of a double, where it accepts an underflow (as zero or
// a denormal) and refuses an overflow.
bool streamToDouble(const char* begin, const char* end, double& out) {
    std::istringstream stream(std::string(begin, end));
    stream.imbue(std::locale::classic());
    double value = 0;
    stream >> value;
    if (stream.fail()) {
        return false;
    }
    out = value;
    return true;
}

// The bytes the per-thread lists of pending array elements and object members keep room for
// between passes (64 KiB each).
constexpr size_t kRetainedPendingBytes = 64 * 1024;

// Empties a pending list; one grown by a huge container gives its room back.
template <typename List>
void clearPending(List& list) {
    list.clear();
    if (list.capacity() * sizeof(typename List::value_type) > kRetainedPendingBytes) {
        List().swap(list);
    }
}

// Orders keys as std::string's comparison does (bytes as unsigned), deciding by the first bytes
// without a call when they differ, as most neighbouring keys do.
int compareKeys(const std::string& a, const std::string& b) {
    if (!a.empty() && !b.empty() && a[0] != b[0]) {
        return static_cast<uint8_t>(a[0]) < static_cast<uint8_t>(b[0]) ? -1 : 1;
    }
    return a.compare(b);
}

// A member's place in an object being read, with the first eight bytes of its key (zeros after a
// shorter key) as a number that orders as those bytes do.
struct KeyPlace {
    uint64_t prefix;
    uint32_t place;
};

uint64_t keyPrefix(const std::string& key) {
    uint64_t prefix = 0;
    std::memcpy(&prefix, key.data(), std::min(key.size(), sizeof(prefix)));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    prefix = __builtin_bswap64(prefix);
#endif
    return prefix;
}

// What a pass gathers before it makes a container: the values of the arrays and objects being read
// (innermost last), the keys of the objects' members and the order in which an object's members
// are taken. One set per thread, kept between passes so that reading does not grow new lists
// every time.
struct PendingLists {
    std::vector<JsonValueData> values;
    std::vector<std::string> keys;
    std::vector<KeyPlace> order;
};

PendingLists& pendingListsOfThread() {
    thread_local PendingLists lists;
    return lists;
}

// One reading pass over a text. Every failure ends the whole pass, so positions are not restored.
class Reader {
public:
    Reader(const char* text, size_t length)
        : pos(text), end(text + length), pending(pendingListsOfThread()) {}

    // A failed pass leaves values and keys behind.
    ~Reader() {
        clearPending(pending.values);
        clearPending(pending.keys);
        clearPending(pending.order);
        if (slab != nullptr) {
            slab->leave();
        }
    }

    const char* position() const { return pos; }
    bool atEnd() const { return pos == end; }

    void skipByteOrderMark() {
        if (end - pos >= 3 && std::memcmp(pos, "\xEF\xBB\xBF", 3) == 0) {
            pos += 3;
        }
    }

    // Also stops at a zero byte, which is no white space.
    void skipWhitespace() {
        const char* p = pos;
        while (p < end && hasClass(*p, kSpace)) {
            ++p;
            // Indented text has runs of blanks: take them a word at a time.
            qdSkipUnmarkedWords(p, end, [](uint64_t word) { return word ^ 0x2020202020202020; });
        }
        pos = p;
    }

    // Reads a value and puts it on the pending values.
    bool readValue() {
        skipWhitespace();
        if (pos == end) {
            return false;
        }
        switch (*pos) {
            case '"':
                pending.values.emplace_back(JsonText::create(slabWithRoom(), std::string()));
                return readString(*pending.values.back().getString());
            case '-':
            case '.':
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                return readNumber();
            case '{':
                return readObject();
            case '[':
                return readArray();
            case 't':
                return readLiteral("true", JsonValueData(true));
            case 'f':
                return readLiteral("false", JsonValueData(false));
            case 'n':
                return readLiteral("null", JsonValueData());
            default:
                return false;
        }
    }

    // Takes the value the pass has read.
    JsonValueData takeValue() {
        JsonValueData value(std::move(pending.values.back()));
        pending.values.pop_back();
        return value;
    }

private:
    // The slab the pass's next container or string text goes into: the pass's current one while a
    // block of any size still fits, else a new one. Values made elsewhere keep their own
    // allocations.
    JsonSlab& slabWithRoom() {
        if (slab == nullptr || !slab->hasRoom()) {
            // A small document stays in small slabs; a large one soon takes full ones.
            constexpr size_t kSizes[] = {JsonSlab::kFirstSlabBytes, JsonSlab::kSecondSlabBytes};
            JsonSlab* fresh =
                JsonSlab::create(slabsMade < std::size(kSizes) ? kSizes[slabsMade] : JsonSlab::kSlabBytes);
            ++slabsMade;
            if (slab != nullptr) {
                slab->leave();
            }
            slab = fresh;
        }
        return *slab;
    }

    bool next(char c) const { return pos < end && *pos == c; }
    bool nextIs(ByteClass byteClass) const { return pos < end && hasClass(*pos, byteClass); }

    // Moves past decimal digits, a word of eight at a time while all eight are digits (the long
    // fractions of coordinates and the like).
    void skipDigits() {
        constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0;
        constexpr uint64_t kDigitNibbles = 0x3030303030303030;
        // A digit's high nibble is 3, and stays 3 when 6 is added; a carry out of a byte can only
        // come from one already marked, and only marks bytes above it.
        const auto nonDigits = [](uint64_t word) {
            return ((word & kHighNibbles) ^ kDigitNibbles) |
                   (((word + 0x0606060606060606) & kHighNibbles) ^ kDigitNibbles);
        };
        const char* p = pos;
        if (!qdSkipUnmarkedWords(p, end, nonDigits)) {
            while (p < end && hasClass(*p, kDigit)) {
                ++p;
            }
        }
        pos = p;
    }

    // Case-sensitive; what follows the literal is judged by the enclosing rule.
    bool readLiteral(const char* literal, JsonValueData&& value) {
        const size_t length = std::strlen(literal);
        if (static_cast<size_t>(end - pos) < length || std::memcmp(pos, literal, length) != 0) {
            return false;
        }
        pos += length;
        pending.values.push_back(std::move(value));
        return true;
    }

    // At the opening quotation mark. Bytes are copied as they stand, escapes decoded. A string
    // without escapes, the common case, is made in one piece of its exact size.
    bool readString(std::string& out) {
        ++pos;
        const char* run = pos;
        if (!skipUnescaped()) {
            return false;
        }
        if (*pos == '"') {
            out = std::string(run, pos);
            ++pos;
            return true;
        }
        for (;;) {
            out.append(run, pos);
            if (*pos == '"') {
                ++pos;
                return true;
            }
            if (!readEscape(out)) {
                return false;
            }
            run = pos;
            if (!skipUnescaped()) {
                return false;
            }
        }
    }

    // Moves past the string's bytes up to its first quotation mark or backslash (true), or to the
    // end of the text or a byte a string cannot hold (false).
    bool skipUnescaped() {
        for (;;) {
            skipPlainBytes();
            if (pos == end) {
                return false;
            }
            const uint8_t c = static_cast<uint8_t>(*pos);
            if (c == '"' || c == '\\') {
                return true;
            }
            if (c == 0 || !skipSequences()) {
                return false;
            }
        }
    }

    // At a byte of 80 and above: the lead of a multi-byte sequence whose continuation bytes must
    // all be there. Moves past it and the sequences that directly follow (text in most scripts
    // other than Latin is such a run).
    bool skipSequences() {
        const char* p = pos;
        do {
            const size_t length = kSequenceLengths[static_cast<uint8_t>(*p)];
            if (length == 0 || static_cast<size_t>(end - p) < length) {
                return false;
            }
            for (size_t i = 1; i < length; ++i) {
                if ((static_cast<uint8_t>(p[i]) & 0xC0) != 0x80) {
                    return false;
                }
            }
            p += length;
        } while (p < end && static_cast<uint8_t>(*p) >= 0x80);
        pos = p;
        return true;
    }

    // Moves past the bytes a string holds as they stand (01-7F but the quotation mark and the
    // backslash), a word of eight at a time while no byte in it needs a closer look. Works on a
    // local copy of the position, which the compiler can keep in a register.
    void skipPlainBytes() {
        constexpr uint64_t kOnes = 0x0101010101010101;
        constexpr uint64_t kHighBits = 0x8080808080808080;
        // Marks a zero byte; the lowest mark is exact, marks above it may be false.
        const auto zeroByte = [](uint64_t word) { return (word - kOnes) & ~word & kHighBits; };
        const auto notPlain = [zeroByte](uint64_t word) {
            return zeroByte(word) | zeroByte(word ^ (kOnes * '"')) | zeroByte(word ^ (kOnes * '\\')) |
                   (word & kHighBits);
        };
        const char* p = pos;
        if (!qdSkipUnmarkedWords(p, end, notPlain)) {
            while (p < end && hasClass(*p, kPlain)) {
                ++p;
            }
        }
        pos = p;
    }

    // At the backslash.
    bool readEscape(std::string& out) {
        ++pos;
        if (pos == end) {
            return false;
        }
        const char c = *pos++;
        switch (c) {
            case '"':
            case '/':
            case '\\':
                out += c;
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
                return readUnicodeEscape(out);
            default:
                return false;
        }
    }

    // After \u. A high surrogate directly followed by an escaped low surrogate is one character
    // and becomes its four-byte sequence; any other unit becomes its own sequence.
    bool readUnicodeEscape(std::string& out) {
        uint32_t unit = 0;
        if (!readHex4(unit)) {
            return false;
        }
        if (unit >= 0xD800 && unit < 0xDC00 && end - pos >= 6 && pos[0] == '\\' && pos[1] == 'u') {
            const char* afterHigh = pos;
            pos += 2;
            uint32_t low = 0;
            if (readHex4(low) && low >= 0xDC00 && low < 0xE000) {
                appendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
                return true;
            }
            pos = afterHigh;
        }
        appendUtf8(unit, out);
        return true;
    }

    bool readHex4(uint32_t& unit) {
        if (end - pos < 4) {
            return false;
        }
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = pos[i];
            if (!hasClass(c, kHex)) {
                return false;
            }
            const uint32_t digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
            value = value << 4 | digit;
        }
        pos += 4;
        unit = value;
        return true;
    }

    // Scans an optional minus sign, the integer part (a single 0, a run of digits, or nothing before
    // a full stop), an optional fraction and an optional exponent, then converts exactly those bytes.
    bool readNumber() {
        const char* start = pos;
        const bool negative = next('-');
        if (negative) {
            ++pos;
        }
        const char* integerStart = pos;
        if (next('0')) {
            ++pos;
        } else if (nextIs(kDigit)) {
            skipDigits();
        } else if (!next('.')) {
            return false;
        }
        const char* integerEnd = pos;
        bool integral = true;
        if (next('.')) {
            ++pos;
            const char* fractionStart = pos;
            skipDigits();
            if (integerStart == integerEnd && pos == fractionStart) {
                return false;
            }
            integral = false;
        }
        if (next('e') || next('E')) {
            ++pos;
            if (next('+') || next('-')) {
                ++pos;
            }
            if (!nextIs(kDigit)) {
                return false;
            }
            skipDigits();
            integral = false;
        }
        if (!integral) {
            return convertDouble(start);
        }
        if (*integerStart == '0' && nextIs(kDigit)) {
            return false;
        }
        convertInteger(negative, integerStart);
        return true;
    }

    bool convertDouble(const char* start) {
        double value = 0;
        const std::from_chars_result converted = std::from_chars(start, pos, value);
        if (converted.ec == std::errc::result_out_of_range) {
            if (!streamToDouble(start, pos, value)) {
                return false;
            }
        } else if (converted.ec != std::errc() || converted.ptr != pos) {
            return false;
        }
        pending.values.emplace_back(JsonNumber(value));
        return true;
    }

    // Decimal digits to the narrowest kind: int32 or int64 with a minus sign, uint32 or uint64
    // without; beyond 64 bits the value is clamped to the smallest int64 or the largest uint64.
    void convertInteger(bool negative, const char* digits) {
        uint64_t magnitude = 0;
        bool overflow = false;
        for (const char* p = digits; p < pos; ++p) {
            const uint64_t digit = static_cast<uint64_t>(*p - '0');
            if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
                overflow = true;
                break;
            }
            magnitude = magnitude * 10 + digit;
        }
        if (negative) {
            constexpr uint64_t kInt64MinMagnitude = uint64_t{1} << 63;
            int64_t value = std::numeric_limits<int64_t>::min();
            if (!overflow && magnitude < kInt64MinMagnitude) {
                value = -static_cast<int64_t>(magnitude);
            }
            pending.values.emplace_back(value >= std::numeric_limits<int32_t>::min()
                                            ? JsonNumber(static_cast<int32_t>(value))
                                            : JsonNumber(value));
        } else {
            const uint64_t value = overflow ? std::numeric_limits<uint64_t>::max() : magnitude;
            pending.values.emplace_back(value <= std::numeric_limits<uint32_t>::max()
                                            ? JsonNumber(static_cast<uint32_t>(value))
                                            : JsonNumber(value));
        }
    }

    bool enterContainer() {
        ++pos;
        return ++depth <= kMaxJsonNestingDepth;
    }

    // At the opening bracket. Elements gather on the pending values and move into the array at its
    // end.
    bool readArray() {
        if (!enterContainer()) {
            return false;
        }
        const size_t base = pending.values.size();
        skipWhitespace();
        if (next(']')) {
            ++pos;
        } else {
            for (;;) {
                if (!readValue()) {
                    return false;
                }
                skipWhitespace();
                if (next(']')) {
                    ++pos;
                    break;
                }
                if (!next(',')) {
                    return false;
                }
                ++pos;
            }
        }
        JsonRef<JsonArray> array =
            JsonArray::create(slabWithRoom(), pending.values.data() + base, pending.values.size() - base);
        pending.values.erase(pending.values.begin() + static_cast<std::ptrdiff_t>(base),
                             pending.values.end());
        pending.values.emplace_back(std::move(array));
        --depth;
        return true;
    }

    // At the opening brace. A repeated key replaces the earlier member; an empty key fails. Keys and
    // values gather on the pending lists and move into the object, in key order, at its end.
    bool readObject() {
        if (!enterContainer()) {
            return false;
        }
        const size_t base = pending.keys.size();
        // Keys that arrive in byte order (as many writers emit them) need no sorting.
        bool ascending = true;
        skipWhitespace();
        if (next('}')) {
            ++pos;
        } else {
            for (;;) {
                skipWhitespace();
                if (!next('"')) {
                    return false;
                }
                std::string& key = pending.keys.emplace_back();
                if (!readString(key) || key.empty()) {
                    return false;
                }
                skipWhitespace();
                if (!next(':')) {
                    return false;
                }
                ++pos;
                // The value's own members may move the keys: this member's is the last again after.
                if (!readValue()) {
                    return false;
                }
                const size_t last = pending.keys.size() - 1;
                ascending = ascending &&
                            (last == base || compareKeys(pending.keys[last - 1], pending.keys[last]) < 0);
                skipWhitespace();
                if (next('}')) {
                    ++pos;
                    break;
                }
                if (!next(',')) {
                    return false;
                }
                ++pos;
            }
        }
        JsonRef<JsonObject> object = JsonObject::create(slabWithRoom(), takeMembers(base, ascending));
        pending.values.emplace_back(std::move(object));
        --depth;
        return true;
    }

    // The members whose keys start at base on the pending keys (their values are the same number of
    // last pending values), in key order, keeping only the last of those with the same key; both
    // lists drop them.
    JsonObject::Members takeMembers(size_t base, bool ascending) {
        const size_t count = pending.keys.size() - base;
        std::string* const keys = pending.keys.data() + base;
        const auto values = pending.values.end() - static_cast<std::ptrdiff_t>(count);
        JsonObject::Members members;
        members.reserve(count);
        if (ascending) {
            for (size_t i = 0; i < count; ++i) {
                members.emplace_back(std::move(keys[i]), std::move(values[static_cast<std::ptrdiff_t>(i)]));
            }
        } else {
            // Sorting the members' places costs less than moving the members around. Most places
            // are told apart by their keys' first bytes alone; the place breaks ties of whole keys
            // so that the last of equal keys comes last.
            std::vector<KeyPlace>& order = pending.order;
            order.resize(count);
            for (size_t i = 0; i < count; ++i) {
                order[i] = KeyPlace{keyPrefix(keys[i]), static_cast<uint32_t>(i)};
            }
            std::sort(order.begin(), order.end(), [keys](const KeyPlace& a, const KeyPlace& b) {
                if (a.prefix != b.prefix) {
                    return a.prefix < b.prefix;
                }
                const int compared = keys[a.place].compare(keys[b.place]);
                return compared < 0 || (compared == 0 && a.place < b.place);
            });
            for (size_t i = 0; i < count; ++i) {
                const uint32_t taken = order[i].place;
                if (i + 1 < count && keys[order[i + 1].place] == keys[taken]) {
                    continue;
                }
                members.emplace_back(std::move(keys[taken]), std::move(values[taken]));
            }
            order.clear();
        }
        pending.keys.erase(pending.keys.begin() + static_cast<std::ptrdiff_t>(base), pending.keys.end());
        pending.values.erase(values, pending.values.end());
        return members;
    }

    const char* pos;
    const char* const end;
    size_t depth = 0;          // containers open around pos
    PendingLists& pending;     // the calling thread's
    JsonSlab* slab = nullptr;  // being filled by this pass; null before the first block
    size_t slabsMade = 0;      // by this pass
};

}  // namespace

bool parse(const char* text, size_t length, JsonValue& out) {
    if (text == nullptr) {
        return false;
    }
    Reader reader(text, length);
    reader.skipByteOrderMark();
    if (!reader.readValue()) {
        return false;
    }
    JsonValue(std::make_shared<JsonValueData>(reader.takeValue())).swap(out);
    reader.skipWhitespace();
    return reader.atEnd();
}

bool parse(const char* text, size_t length, JsonValue& out, const char** end) {
    if (text == nullptr) {
        return false;
    }
    Reader reader(text, length);
    reader.skipByteOrderMark();
    if (!reader.readValue()) {
        return false;
    }
    JsonValue(std::make_shared<JsonValueData>(reader.takeValue())).swap(out);
    if (end != nullptr) {
        *end = reader.position();
    }
    return true;
}

}  // namespace foundation::json
