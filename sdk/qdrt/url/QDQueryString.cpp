/*
 * Turns query text into the key-to-value map and back. update scans the text for "&" in place and
 * hands each slice to addPair, which splits it at its first "=", copies both sides through piece
 * with the query's secure flag and, when asked, URL-decodes them before storing. encode walks the
 * map in key order, skips empty values, codes each side through encodedOrPlain and joins the pairs
 * with "&". Failures along the way are logged rather than returned, so both directions always
 * produce a result.
 */
#include "qdrt/url/QDQueryString.h"

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/QDLogger.h"
#include "qdrt/url/QDURLCoder.h"

namespace {

// Printed at the head of every dropped-pair log line; the tests compare against this exact text.
constexpr const char* kUpdateFunction = "void QDQueryString::update(const QDString &, bool)";

// A piece of the query as its own string, secure when the query is.
QDString piece(const char* text, size_t length, bool secure) {
    QDString out;
    // The flag is set before assign so the copied bytes land in a string already marked secure.
    out.setSecure(secure);
    const QDResult result = out.assign(text, length);
    // The error is only logged; out is returned whatever assign left in it.
    if (result._isQDResultError()) {
        result.logError("Unexpected error in QDQueryString::update()");
    }
    return out;
}

// The text as it is, or URL-encoded; an encoding failure is logged and leaves the text empty.
QDString encodedOrPlain(const QDString& text, bool encode) {
    if (!encode) {
        return text;
    }
    QDString out;
    // Passing false makes blanks "%20", not "+", as in "redirect uri" giving "redirect%20uri".
    const QDResult result = QDURLCoder::encode(out, text, false);
    if (result._isQDResultError()) {
        result.logError("Unexpected error in QDQueryString::encode()");
    }
    return out;
}

}  // namespace

QDQueryString::QDQueryString(const QDString& query, bool decode) {
    // The map starts empty, so this only adds the parsed pairs.
    update(query, decode);
}

QDQueryString& QDQueryString::operator=(const QDQueryString& other) {
    if (&other != this) {
        parameters_ = other.parameters_;
    }
    return *this;
}

void QDQueryString::copyTo(QDQueryString& other) const {
    other = *this;
}

void QDQueryString::update(const QDString& query, bool decode) {
    // The pairs are taken in place rather than cut from a working copy, so that a long query with many
    // pairs costs time in proportion to its length.
    const char* text = query.c_str();
    const size_t length = query.getLength();
    size_t start = 0;
    // Example "&a=1&" (length 5): the slice at 0 is empty and is dropped, then "a=1" is added,
    // then start becomes 5 and the loop stops. A trailing "&" therefore yields no empty pair,
    // while a leading one does. An empty query never enters the loop.
    while (start < length) {
        const char* ampersand = static_cast<const char*>(std::memchr(text + start, '&', length - start));
        const size_t end = ampersand != nullptr ? static_cast<size_t>(ampersand - text) : length;
        addPair(text + start, end - start, query.isSecure(), decode);
        // When no "&" remains, end is length and start passes it, which ends the loop.
        start = end + 1;
    }
}

void QDQueryString::addPair(const char* pair, size_t length, bool secure, bool decode) {
    // Only the first "=" splits, so "x=1=2" gives key "x" and value "1=2".
    const char* equals = static_cast<const char*>(std::memchr(pair, '=', length));
    if (equals == nullptr) {
        // A secure query's pieces are secrets and stay out of the log.
        const QDString dropped = secure ? QDString("(secure)") : piece(pair, length, false);
        QDLogger::log(0, nullptr, nullptr, "%s - Search for = in query key-value pair failed (%s)",
                      kUpdateFunction, dropped.c_str());
        return;
    }
    const size_t keyLength = static_cast<size_t>(equals - pair);
    QDString key = piece(pair, keyLength, secure);
    // The value starts after the "="; for "e=" keyLength is 1 and the value length is 2 - 1 - 1 =
    // 0, so an empty value is stored.
    QDString value = piece(equals + 1, length - keyLength - 1, secure);
    if (decode) {
        // A failure to decode leaves that side empty; the pair still counts.
        QDString decodedKey;
        QDString decodedValue;
        (void)QDURLCoder::decode(decodedKey, key);
        (void)QDURLCoder::decode(decodedValue, value);
        parameters_[decodedKey] = decodedValue;
        return;
    }
    parameters_[key] = value;
}

QDString QDQueryString::encode(bool encode) const {
    QDString result;
    for (const auto& [key, value] : parameters_) {
        // An entry with an empty value adds neither a pair nor a separator; {a:1, b:"", c:3} gives
        // "a=1&c=3".
        if (value.isEmpty() == QDStatus::eYes) {
            continue;
        }
        const QDString codedKey = encodedOrPlain(key, encode);
        const QDString codedValue = encodedOrPlain(value, encode);
        QDString pair;
        // The pair is marked secure before format writes either side into it.
        pair.setSecure(codedKey.isSecure() || codedValue.isSecure());
        QDResult formatted = pair.format("%s=%s", codedKey.c_str(), codedValue.c_str());
        if (formatted._isQDResultError()) {
            formatted.logError("Unexpected error in QDQueryString::encode()");
            continue;
        }
        // Once any pair is secure, the whole result stays secure.
        if (pair.isSecure()) {
            result.setSecure(true);
        }
        // The separator depends on whether result is still empty, not on the entry's position, so
        // skipped entries before the first written pair leave no leading "&".
        QDResult appended = result.isEmpty() == QDStatus::eYes ? QDResult(QDError::eNoError)
                                                               : result.append("&", QDString::npos);
        if (!appended._isQDResultError()) {
            appended = result.append(pair, QDString::npos);
        }
        if (appended._isQDResultError()) {
            appended.logError("Unexpected error in QDQueryString::encode()");
        }
    }
    return result;
}

QDString& QDQueryString::operator[](const QDString& key) {
    // A missing key is inserted with an empty value, which encode then leaves out.
    return parameters_[key];
}

QDResult QDQueryString::getValue(const QDString& key, QDString& value) const {
    const auto found = parameters_.find(key);
    if (found == parameters_.end()) {
        // value keeps what it held when the key is missing.
        return QDError::eNotFound;
    }
    value = found->second;
    return QDError::eNoError;
}

QDResult QDQueryString::getValue(const char* key, QDString& value) const {
    if (key == nullptr) {
        return QDError::eNotFound;
    }
    return getValue(QDString(key), value);
}

QDResultCode QDQueryString::hasKey(const char* key) const {
    if (key == nullptr) {
        return QDStatus::eNo;
    }
    // The map holds each key once, so count is 0 or 1.
    return parameters_.count(QDString(key)) != 0 ? QDStatus::eYes : QDStatus::eNo;
}

QDResult QDQueryString::remove(const QDString& key) {
    // erase answers how many entries it removed, 0 or 1 here.
    return parameters_.erase(key) != 0 ? QDResult(QDError::eNoError) : QDResult(QDError::eNotFound);
}

void QDQueryString::clear() {
    parameters_.clear();
}

QDResultCode QDQueryString::isEmpty() const {
    return parameters_.empty() ? QDStatus::eYes : QDStatus::eNo;
}
