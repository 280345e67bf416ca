// QDString edits: insertion, removal, replacement, trimming, case, tokens and the appending operators.
#include "qdrt/strings/QDString.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/strings/QDCRTStrings.h"
#include "qdrt/strings/QDScratchArray.h"

namespace {

// The bytes trim() removes: space, line feed, carriage return and tab.
constexpr char kWhiteSpace[] = " \n\r\t";

// Modes for _trim, one direction per call; _trim rejects any other value, 3 included, with
// eBadParameter.
constexpr uint32_t kTrimLeading = 1;
constexpr uint32_t kTrimTrailing = 2;

// Compares addresses against the whole allocation rather than the current length, so a pointer
// past the terminator but still inside the buffer also counts as inside.
bool liesIn(const QDString& string, const char* text) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(text);
    const uintptr_t buffer = reinterpret_cast<uintptr_t>(string.c_str());
    return address >= buffer && address < buffer + string.getNumBytesAllocated();
}

// A text argument of an edit that stays intact while the string is edited: the text itself, or a
// copy of it when it lies inside the string's own buffer. False when that copy cannot be had.
class StableText {
public:
    // A scratch copy is made only for text inside the string's buffer, with the string's secure
    // mode; an inside text whose copy came back empty leaves text_ null. A null text is not
    // inside, so text_ stays null and the object tests false for it too.
    StableText(const QDString& string, const char* text)
        : copy_(liesIn(string, text) ? std::strlen(text) + 1 : 0, string.isSecure()), text_(text) {
        if (copy_) {
            text_ = static_cast<const char*>(std::memcpy(copy_.get(), text, std::strlen(text) + 1));
        } else if (liesIn(string, text)) {
            text_ = nullptr;
        }
    }

    explicit operator bool() const noexcept { return text_ != nullptr; }
    const char* get() const noexcept { return text_; }

private:
    QDScratchArray<char> copy_;  // empty unless the text lies inside the string
    const char* text_;           // the text to use; null when the copy failed
};

}  // namespace

// Appends by inserting at the current length; count caps the bytes taken from text.
QDResult QDString::append(const char* text, size_t count) {
    return _insert(text, getLength(), count);
}

// The secure flag is taken only after the insertion succeeds.
QDResult QDString::append(const QDString& other, size_t count) {
    QD_RETURN_IF_ERROR(_insert(other.data_, getLength(), count));
    if (other.isSecure()) {
        secure_ = 1;
    }
    return QDError::eNoError;
}

QDResult QDString::prepend(const char* text, size_t count) {
    return _insert(text, 0, count);
}

QDResult QDString::prepend(const QDString& other, size_t count) {
    QD_RETURN_IF_ERROR(_insert(other.data_, 0, count));
    if (other.isSecure()) {
        secure_ = 1;
    }
    return QDError::eNoError;
}

// A position equal to the length is accepted and appends.
QDResult QDString::insert(size_t position, const QDString& other, size_t count) {
    if (position > getLength()) {
        return QDResult(QDError::eBadIndex, "Bounds check failed in %s", QD_LOCATION_TEXT);
    }
    if (other.isSecure()) {
        secure_ = 1;
    }
    return _insert(other.data_, position, count);
}

QDResult QDString::insert(size_t position, const char* text, size_t count) {
    if (position > getLength()) {
        return QDResult(QDError::eBadIndex, "Bounds check failed in %s", QD_LOCATION_TEXT);
    }
    return _insert(text, position, count);
}

QDResult QDString::remove(size_t start, size_t count) {
    const size_t length = getLength();
    if (start >= length) {
        return QDResult(QDError::eBadIndex, "Bounds check failed in %s", QD_LOCATION_TEXT);
    }
    // Example: "hello", remove(1, 3): removed is 3, and 5 - 1 - 3 + 1 = 2 bytes, "o" and the
    // terminator, move to index 1, giving "ho".
    const size_t removed = std::min(count, length - start);
    if (removed != 0) {
        std::memmove(data_ + start, data_ + start + removed, length - start - removed + 1);
        length_ = length - removed;
    }
    return QDError::eNoError;
}

QDResult QDString::removeFrom(size_t start) {
    if (start >= getLength()) {
        return QDResult(QDError::eBadIndex, "Bounds check failed in %s", QD_LOCATION_TEXT);
    }
    return remove(start, npos);
}

QDResult QDString::removeLast(size_t count) {
    const size_t length = getLength();
    // A count of the whole length or more empties the string.
    return truncate(count < length ? length - count : 0);
}

QDResult QDString::truncate(size_t length) {
    // Only shortens; a length at or past the current one leaves the string unchanged.
    if (getLength() > length) {
        data_[length] = 0;
        length_ = length;
    }
    return QDError::eNoError;
}

QDResult QDString::setCharAt(char c, size_t index) {
    if (index >= getLength()) {
        return QD_ERROR_RETURNED(QDError::eBadIndex);
    }
    data_[index] = c;
    // Writing a zero byte ends the text there, so the length drops to index to match the
    // terminator.
    if (c == 0) {
        length_ = index;
    }
    return QDError::eNoError;
}

QDResult QDString::_remove1(const char* text) {
    return _removeOne(text, false);
}

QDResult QDString::_remove2(const char* text) {
    return _removeOne(text, true);
}

QDResult QDString::_removeOne(const char* text, bool last) {
    if (text == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    const StableText what(*this, text);
    if (!what) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    size_t found = npos;
    // An empty pattern is treated as absent, so nothing is removed and the call succeeds.
    if (what.get()[0] != 0) {
        found = last ? findLast(what.get(), 0) : find(what.get(), 0);
    }
    if (found == npos) {
        return QDError::eNoError;
    }
    QDResult result = remove(found, std::strlen(what.get()));
    if (result._isQDResultError()) {
        // The text names the public wrapper for the direction searched.
        result.appendText(last ? "Unexpected error in QDString::_remove2()"
                               : "Unexpected error in QDString::_remove1()");
    }
    return result;
}

QDResult QDString::_remove3(const char* text) {
    if (text == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    const StableText what(*this, text);
    if (!what) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    const size_t size = std::strlen(what.get());
    if (size == 0) {
        return QDError::eNoError;
    }
    // The search restarts at the match position because the removal shifts later bytes there:
    // "aaaa" without "aa" matches at 0 leaving "aa", which matches at 0 again and leaves the
    // string empty.
    for (size_t found = find(what.get(), 0); found != npos; found = find(what.get(), found)) {
        QDResult result = remove(found, size);
        if (result._isQDResultError()) {
            result.appendText("Unexpected error in _remove3()");
            return result;
        }
    }
    return QDError::eNoError;
}

QDResult QDString::removeAnyOf(const char* characters) {
    if (characters == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    if (characters[0] == 0) {
        return QD_ERROR_RETURNED(QDError::eBadParameter);
    }
    const size_t length = getLength();
    if (length == 0) {
        return QDError::eNoError;
    }
    // The set is copied when it lies in this buffer because the compaction below overwrites it;
    // "xyzzy" with the set at offset 3 copies "zy" and keeps only "x".
    const StableText set(*this, characters);
    if (!set) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // One pass keeping the other bytes in order: the same as removing one match at a time.
    size_t kept = 0;
    for (size_t index = 0; index < length; ++index) {
        if (std::strchr(set.get(), data_[index]) == nullptr) {
            data_[kept++] = data_[index];
        }
    }
    data_[kept] = 0;
    length_ = kept;
    return QDError::eNoError;
}

QDResult QDString::_replace(size_t start, size_t count, const char* text) {
    if (text == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    const StableText with(*this, text);
    if (!with) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // Removal comes first, and its bounds check rejects a start at or past the length and clamps
    // the count. Example: "hello", start 1, count 3, text "ipp" gives "ho", then "hippo".
    QD_RETURN_IF_ERROR(remove(start, count));
    if (with.get()[0] != 0) {
        QD_RETURN_IF_ERROR(_insert(with.get(), start, npos));
    }
    return QDError::eNoError;
}

QDResult QDString::replace(size_t position, const QDString& with) {
    if (with.isSecure()) {
        secure_ = 1;
    }
    // Removes as many bytes as with holds, so the call overwrites in place.
    return _replace(position, with.getLength(), with.data_);
}

QDResult QDString::replace(size_t position, const QDString& with, size_t count) {
    if (with.isSecure()) {
        secure_ = 1;
    }
    // Only the removed count is limited; all of with is inserted, so "hello", "EL", count 1
    // removes "e" and gives "hELllo".
    return _replace(position, std::min<size_t>(count, with.getLength()), with.data_);
}

QDResult QDString::replace(size_t position, const char* with, size_t count) {
    // A null text gives a count of 0 and is then reported as eNullPointer by _replace.
    return _replace(position, with != nullptr ? std::min(count, std::strlen(with)) : 0, with);
}

QDResult QDString::replaceFirst(const QDString& what, const QDString& with) {
    return _replaceOne(what, with, false);
}

QDResult QDString::replaceLast(const QDString& what, const QDString& with) {
    return _replaceOne(what, with, true);
}

QDResult QDString::_replaceOne(const QDString& what, const QDString& with, bool last) {
    if (what.getLength() == 0) {
        return QDResult(QDError::eBadParameter, "Empty string in %s", QD_LOCATION_TEXT);
    }
    if (&what == this || &with == this) {
        // The replacement would change the arguments under it.
        const QDString self(*this);
        // Each argument that is this string is replaced by the copy, so the recursive call sees no
        // aliasing.
        return _replaceOne(&what == this ? self : what, &with == this ? self : with, last);
    }
    const size_t found = last ? findLast(what, 0) : find(what, 0);
    if (found == npos) {
        return QDError::eNoError;
    }
    if (with.isSecure()) {
        secure_ = 1;
    }
    QDResult result = _replace(found, what.getLength(), with.data_);
    if (result._isQDResultError()) {
        // One wording for both directions: callers match on it.
        result.appendText("Unexpected error in replaceFirst()");
    }
    return result;
}

QDResult QDString::replaceAll(const QDString& what, const QDString& with) {
    if (what.getLength() == 0) {
        return QDResult(QDError::eBadParameter, "Empty string in %s", QD_LOCATION_TEXT);
    }
    if (&what == this || &with == this) {
        const QDString self(*this);
        return replaceAll(&what == this ? self : what, &with == this ? self : with);
    }
    if (with.isSecure()) {
        secure_ = 1;
    }
    const size_t whatLength = what.getLength();
    const size_t withLength = with.getLength();
    // The next search starts after the inserted text, so a replacement is never searched again:
    // "aaa" with "a" to "aa" matches at 0, 2 and 4 and ends as "aaaaaa".
    for (size_t found = find(what, 0); found != npos; found = find(what, found + withLength)) {
        QDResult result = _replace(found, whatLength, with.data_);
        if (result._isQDResultError()) {
            result.appendText("Unexpected error in replaceAll()");
            return result;
        }
    }
    return QDError::eNoError;
}

QDResult QDString::resize(size_t length, char fill) {
    // npos is rejected before _resize, which takes the fill first.
    if (length == npos) {
        return QDResult(QDError::eBadParameter, "Negative length in %s", QD_LOCATION_TEXT);
    }
    return _resize(fill, length);
}

QDResult QDString::resize(size_t length, wchar_t fill) {
    // Only the low byte of the wide fill is kept: 0x12D becomes 0x2D.
    return resize(length, static_cast<char>(fill & 0xFF));
}

QDResult QDString::_trim(const char* characters, uint32_t mode) {
    if (characters == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    if (characters[0] == 0) {
        return QD_ERROR_RETURNED(QDError::eBadParameter);
    }
    const size_t length = getLength();
    if (length == 0) {
        return QDError::eNoError;
    }
    const StableText set(*this, characters);
    if (!set) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // findLastNotOf gives npos when every byte is in the set, and then everything from 0 is
    // removed; the early return for length 0 keeps removeFrom from seeing an empty string.
    if (mode == kTrimTrailing) {
        const size_t last = findLastNotOf(set.get(), 0);
        if (last == length - 1) {
            return QDError::eNoError;
        }
        QD_RETURN_IF_ERROR(removeFrom(last == npos ? 0 : last + 1));
        return QDError::eNoError;
    }
    if (mode == kTrimLeading) {
        const size_t first = findFirstNotOf(set.get(), 0);
        // npos here means every byte is in the set, so the whole length goes.
        const size_t count = first == npos ? length : first;
        if (count != 0) {
            QD_RETURN_IF_ERROR(remove(0, count));
        }
        return QDError::eNoError;
    }
    return QD_ERROR_RETURNED(QDError::eBadParameter);
}

QDResult QDString::trim() {
    return trim(kWhiteSpace);
}

QDResult QDString::trim(const QDString& characters) {
    return trim(characters.data_);
}

QDResult QDString::trim(const char* characters) {
    // Both passes must see the same set, also when it lies in the text the first pass cuts.
    const StableText set(*this, characters);
    if (characters != nullptr && !set) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // Trailing runs before leading. Example: "ab-ba" with the set at offset 3 copies "ba", the
    // trailing pass gives "ab-" and the leading pass "-". A null set passes on as null and _trim
    // reports eNullPointer.
    QD_RETURN_IF_ERROR(_trim(set.get(), kTrimTrailing));
    QD_RETURN_IF_ERROR(_trim(set.get(), kTrimLeading));
    return QDError::eNoError;
}

QDResult QDString::toUpper() noexcept {
    // Changes case in place; length_ is left as is.
    qdStrToUpper(data_);
    return QDError::eNoError;
}

QDResult QDString::toLower() noexcept {
    qdStrToLower(data_);
    return QDError::eNoError;
}

QDResult QDString::reverse() noexcept {
    // Reverses bytes, not characters.
    std::reverse(data_, data_ + getLength());
    return QDError::eNoError;
}

QDResult QDString::getNextToken(QDString& token, size_t& position, const char* delimiters) const {
    // The token is emptied first, so it is empty after every failure and after the last token.
    token.setEmpty();
    const size_t length = getLength();
    if (position > length) {
        return QDResult(QDError::eBadIndex, "Bounds check failed in %s", QD_LOCATION_TEXT);
    }
    if (delimiters == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    if (delimiters[0] == 0) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // A position equal to the length yields eNotFound rather than eBadIndex.
    const size_t start = position < length ? findFirstNotOf(delimiters, position) : npos;
    if (start == npos) {
        return QDError::eNotFound;
    }
    const size_t end = findFirstOf(delimiters, start);
    // position stops on the delimiter that ended the token, not after it, and the next call skips
    // it as a leading delimiter: ",,a,,b," from 0 gives start 2, end 3, token "a", position 3.
    position = end != npos ? end : length;
    token.takeSecureFlag(isSecure());
    // The token inherits the secure flag before its bytes are inserted.
    return token._insert(data_ + start, npos, position - start);
}

QDResult QDString::split(std::list<QDString>& tokens, const char* delimiters) const {
    if (delimiters == nullptr) {
        return QD_ERROR_RETURNED(QDError::eNullPointer);
    }
    if (delimiters[0] == 0) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    QDString token;
    size_t position = 0;
    // Tokens are appended to whatever the list already holds; the loop ends at the first failing
    // result, eNotFound included, and the call reports success either way.
    while (!getNextToken(token, position, delimiters)._isQDResultError()) {
        tokens.push_back(token);
    }
    return QDError::eNoError;
}

QDString& QDString::operator+=(const QDString& other) {
    // The secure flag is set before appending, so it stays even when append fails; failures are
    // logged, not returned.
    if (other.isSecure()) {
        secure_ = 1;
    }
    const QDResult result = append(other, npos);
    if (result._isQDResultError()) {
        result.logError("Failure in QDString += operator");
    }
    return *this;
}

QDString& QDString::operator+=(const char* text) {
    const QDResult result = append(text, npos);
    if (result._isQDResultError()) {
        result.logError("Failure in QDString += operator");
    }
    return *this;
}

QDString operator+(const QDString& a, const QDString& b) {
    // The left operand is copied and += appends the right one, so the sum is secure when either
    // side is.
    QDString sum(a);
    sum += b;
    return sum;
}

QDString operator+(const char* a, const QDString& b) {
    QDString sum(a);
    sum += b;
    return sum;
}

QDString operator+(const QDString& a, const char* b) {
    QDString sum(a);
    sum += b;
    return sum;
}
