// QDString comparison, search, prefix and suffix tests, and pieces of the text.
#include "qdrt/strings/QDString.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "qdrt/core/QDResultMacros.h"

namespace {

// Every char* comparison treats nullptr as "", so compare(nullptr) on any non-empty string is
// positive.
const char* orEmpty(const char* text) {
    return text != nullptr ? text : "";
}

// Works on the unsigned byte, so bytes above 127 are never folded and sort above ASCII.
int asciiLower(char c) {
    const int byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte;
}

// strncasecmp folding ASCII letters only, so the answer never depends on the process locale.
int compareNoCaseAscii(const char* a, const char* b, size_t n) {
    // Stops at the first difference or at a terminator both strings share. If a ends first, b's
    // byte is nonzero and the difference is negative. "ABC" against "abd" gives 'c' - 'd' = -1. An
    // n of npos means no limit.
    for (size_t i = 0; i < n; ++i) {
        const int difference = asciiLower(a[i]) - asciiLower(b[i]);
        if (difference != 0 || a[i] == 0) {
            return difference;
        }
    }
    return 0;
}

QDResultCode ordering(int comparison) {
    if (comparison < 0) {
        return QDStatus::eLessThan;
    }
    return comparison > 0 ? QDStatus::eGreaterThan : QDStatus::eEqualTo;
}

QDResultCode yesOrNo(bool answer) {
    return answer ? QDStatus::eYes : QDStatus::eNo;
}

// c == 0 is excluded because strchr would find the set's own terminator.
bool isOneOf(char c, const char* characters) {
    return c != 0 && std::strchr(characters, c) != nullptr;
}

}  // namespace

int QDString::compare(const char* other) const noexcept {
    return std::strcmp(data_, orEmpty(other));
}

int QDString::ncompare(const char* other, size_t n) const noexcept {
    return std::strncmp(data_, orEmpty(other), n);
}

int QDString::icompare(const char* other) const noexcept {
    return compareNoCaseAscii(data_, orEmpty(other), npos);
}

int QDString::nicompare(const char* other, size_t n) const noexcept {
    return compareNoCaseAscii(data_, orEmpty(other), n);
}

QDResult QDString::compare(const QDString& other, size_t n) const {
    return ordering(ncompare(other.data_, n));
}

// A null char* is an eNullPointer error here, while equals(nullptr) answers eNo.
QDResult QDString::compare(const char* other, size_t n) const {
    if (other == nullptr) {
        return QDResult(QDError::eNullPointer, "NULL pointer in %s", QD_LOCATION_TEXT);
    }
    return ordering(ncompare(other, n));
}

QDResult QDString::compareNoCase(const QDString& other, size_t n) const {
    return ordering(nicompare(other.data_, n));
}

QDResult QDString::compareNoCase(const char* other, size_t n) const {
    if (other == nullptr) {
        return QDResult(QDError::eNullPointer, "NULL pointer in %s", QD_LOCATION_TEXT);
    }
    return ordering(nicompare(other, n));
}

QDResultCode QDString::equals(const QDString& other) const noexcept {
    return yesOrNo(std::strcmp(data_, other.data_) == 0);
}

QDResultCode QDString::equals(const char* other) const noexcept {
    return yesOrNo(other != nullptr && std::strcmp(data_, other) == 0);
}

// -2 means this string is empty, other is null, or either side has no leading number. Otherwise
// the result is -1, 0 or 1: "10" against "9.5" gives 1.
int32_t QDString::compareAsNumber(const char* other) const noexcept {
    if (other == nullptr || getLength() == 0) {
        return -2;
    }
    char* end = nullptr;
    const double mine = std::strtod(data_, &end);
    if (end == data_) {
        return -2;
    }
    const double theirs = std::strtod(other, &end);
    if (end == other) {
        return -2;
    }
    if (mine < theirs) {
        return -1;
    }
    // Numbers that do not compare (NaN) count as above.
    return mine == theirs ? 0 : 1;
}

// A start at or past the length gives npos. An empty text is found at start, because strstr
// returns its haystack for an empty needle.
size_t QDString::find(const char* text, size_t start) const noexcept {
    if (text == nullptr || start >= getLength()) {
        return npos;
    }
    const char* found = std::strstr(data_ + start, text);
    return found != nullptr ? static_cast<size_t>(found - data_) : npos;
}

size_t QDString::find(const QDString& text, size_t start) const noexcept {
    return find(text.data_, start);
}

// fromEnd is how many trailing characters a match must leave after it.
size_t QDString::findLast(const char* text, size_t fromEnd) const noexcept {
    if (text == nullptr) {
        return npos;
    }
    const size_t length = getLength();
    const size_t size = std::strlen(text);
    if (size > length || fromEnd >= length || length - size < fromEnd) {
        return npos;
    }
    // With length 10, size 3 and fromEnd 2, the first candidate tested is 5, whose match spans
    // 5..7 and leaves 2 characters after it. The candidate-- > 0 form reaches 0 without wrapping
    // the unsigned counter.
    for (size_t candidate = length - size - fromEnd + 1; candidate-- > 0;) {
        if (std::memcmp(data_ + candidate, text, size) == 0) {
            return candidate;
        }
    }
    return npos;
}

size_t QDString::findLast(const QDString& text, size_t fromEnd) const noexcept {
    return findLast(text.data_, fromEnd);
}

size_t QDString::findFirstOf(const char* characters, size_t start) const noexcept {
    if (characters == nullptr || start >= getLength()) {
        return npos;
    }
    // strcspn counts the characters before any member of the set. Landing on the terminator means
    // no member was found, which is also what an empty set gives.
    const size_t index = start + std::strcspn(data_ + start, characters);
    return data_[index] != 0 ? index : npos;
}

size_t QDString::findFirstOf(const QDString& characters, size_t start) const noexcept {
    return findFirstOf(characters.data_, start);
}

size_t QDString::findFirstNotOf(const char* characters, size_t start) const noexcept {
    if (characters == nullptr || start >= getLength()) {
        return npos;
    }
    // Landing on the terminator means every remaining character is in the set.
    const size_t index = start + std::strspn(data_ + start, characters);
    return data_[index] != 0 ? index : npos;
}

size_t QDString::findFirstNotOf(const QDString& characters, size_t start) const noexcept {
    return findFirstNotOf(characters.data_, start);
}

size_t QDString::findLastOf(const char* characters, size_t fromEnd) const noexcept {
    const size_t length = getLength();
    if (characters == nullptr || fromEnd >= length) {
        return npos;
    }
    // The scan starts at length - fromEnd - 1: in "a.b.c" with ".", fromEnd 0 gives 3 and fromEnd
    // 2 gives 1.
    for (size_t index = length - fromEnd; index-- > 0;) {
        if (isOneOf(data_[index], characters)) {
            return index;
        }
    }
    return npos;
}

size_t QDString::findLastOf(const QDString& characters, size_t fromEnd) const noexcept {
    return findLastOf(characters.data_, fromEnd);
}

size_t QDString::findLastNotOf(const char* characters, size_t fromEnd) const noexcept {
    const size_t length = getLength();
    if (characters == nullptr || fromEnd >= length) {
        return npos;
    }
    for (size_t index = length - fromEnd; index-- > 0;) {
        if (!isOneOf(data_[index], characters)) {
            return index;
        }
    }
    return npos;
}

size_t QDString::findLastNotOf(const QDString& characters, size_t fromEnd) const noexcept {
    return findLastNotOf(characters.data_, fromEnd);
}

QDResultCode QDString::contains(const QDString& text) const noexcept {
    return contains(text.data_);
}

QDResultCode QDString::contains(const char* text) const noexcept {
    if (text == nullptr) {
        return QDStatus::eNo;
    }
    // An empty text is always contained, even in an empty string, where find would return npos
    // because start >= length.
    return yesOrNo(text[0] == 0 || find(text, 0) != npos);
}

// The prefix and suffix tests compare in place: no copy of a secure text is made.
QDResultCode QDString::startsWith(const QDString& prefix) const noexcept {
    return startsWith(prefix.data_);
}

// A null prefix is an error here, unlike contains, which answers eNo. An empty prefix gives eYes.
QDResultCode QDString::startsWith(const char* prefix) const noexcept {
    if (prefix == nullptr) {
        return QDError::eNullPointer;
    }
    const size_t size = std::strlen(prefix);
    return yesOrNo(size <= getLength() && std::memcmp(data_, prefix, size) == 0);
}

QDResultCode QDString::endsWith(const QDString& suffix) const noexcept {
    return endsWith(suffix.data_);
}

QDResultCode QDString::endsWith(const char* suffix) const noexcept {
    if (suffix == nullptr) {
        return QDError::eNullPointer;
    }
    const size_t size = std::strlen(suffix);
    const size_t length = getLength();
    // size <= length is tested first, so data_ + length - size never points before the text.
    return yesOrNo(size <= length && std::memcmp(data_ + length - size, suffix, size) == 0);
}

// The secure flag is copied, so a piece of a secret stays secure. A count past the end is clipped:
// "hello".substr(3, 10) gives "lo", and a start past the length gives "".
QDString QDString::substr(size_t start, size_t count) const {
    QDString piece;
    piece.secure_ = secure_;
    const size_t length = getLength();
    if (start == npos || start > length) {
        return piece;
    }
    const bool toEnd = count == npos;
    if (!toEnd) {
        count = std::min(count, length - start);
        if (count == 0) {
            return piece;
        }
    }
    const QDResult result = piece._insert(data_ + start, npos, count);
    if (result._isQDResultError()) {
        result.logError("%s", toEnd ? "Unexpected error in QDString::substr(int32)"
                                    : "Unexpected error in QDString::substr(int32, int32)");
    }
    return piece;
}

QDString QDString::left(size_t count) const {
    return count == npos ? QDString() : substr(0, count);
}

// "hello".right(2) is substr(3, 2), which gives "lo". A count longer than the text returns a full
// copy.
QDString QDString::right(size_t count) const {
    if (count == npos) {
        return QDString();
    }
    const size_t length = getLength();
    return count <= length ? substr(length - count, count) : QDString(*this);
}

// An index out of range gives 0, the same as reading the terminator.
char QDString::charAt(size_t index) const noexcept {
    return index < getLength() ? data_[index] : 0;
}

// With the char* on the left, both operators pass to the member operators with the operands
// swapped.
bool operator==(const char* a, const QDString& b) noexcept {
    return b == a;
}

bool operator!=(const char* a, const QDString& b) noexcept {
    return b != a;
}
