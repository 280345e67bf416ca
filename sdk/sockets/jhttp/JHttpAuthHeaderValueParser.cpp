/*
 * Parses a challenge by trimming the whole value, taking the scheme up to the first white space,
 * and then calling parseParameter until position_ reaches npos. Each parameter is a name, '=', a
 * value and an optional comma. position_ is the one cursor the helpers share, with npos meaning
 * the end of the text. A failure returns at once, so the scheme and the parameters already stored
 * stay.
 */
#include "sockets/jhttp/JHttpAuthHeaderValueParser.h"

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jhttp {

namespace {

// White space of the value: blank, tab, CR and LF.
constexpr char kWhiteSpace[] = " \t\r\n";

// Turns an end position into a length for substr: start 6 and end 9 give 3. An npos end stays
// npos, so substr takes the rest of the text.
size_t authCountTo(size_t start, size_t end) {
    return end == QDString::npos ? QDString::npos : end - start;
}

}  // namespace

// Both results are cleared first, so nothing from an earlier parse survives, even on failure.
QDResult JHttpAuthHeaderValueParser::parse(const QDString& value) {
    scheme_.setEmpty();
    parameters_.clear();
    text_ = value;
    (void)text_.trim(kWhiteSpace);  // a set of characters is given, so trimming cannot fail
    if (text_.getLength() == 0) {
        return QDResult(QDError::eBadFormat, "Missing scheme name", QD_LOCATION);
    }
    // For "Basic realm=x" this gives 5 and the scheme "Basic". With no white space it gives npos,
    // the scheme is the whole text, and the loop never runs.
    position_ = text_.findFirstOf(kWhiteSpace);
    scheme_ = text_.substr(0, authCountTo(0, position_));
    // The text is trimmed, so white space after the scheme is followed by the first character of a
    // parameter.
    skipWhiteSpace();
    while (position_ != QDString::npos) {
        QD_RETURN_IF_ERROR(parseParameter());
    }
    return QDError::eNoError;
}

void JHttpAuthHeaderValueParser::skipWhiteSpace() {
    position_ = text_.findFirstNotOf(kWhiteSpace, position_);
}

QDResult JHttpAuthHeaderValueParser::parseParameter() {
    QDString name;
    QD_RETURN_IF_ERROR(parseName(name));
    QDString value;
    QD_RETURN_IF_ERROR(parseValue(value));
    QD_RETURN_IF_ERROR(parseSeparator());
    // Stored only after the separator is accepted, so a failing parameter is not kept; a repeated
    // name overwrites its earlier value.
    parameters_[name] = value;
    return QDError::eNoError;
}

// Finds the first '=' or ','; a ',' first means the name has no value. Because the first '=' is
// taken, "abc==" gives the name "abc" and the value "=". Trimming turns "realm = x" into the name
// "realm", and "Digest realm" is kept as one name.
QDResult JHttpAuthHeaderValueParser::parseName(QDString& name) {
    const size_t equals = text_.findFirstOf("=,", position_);
    if (equals == QDString::npos) {
        return QDResult(QDError::eBadFormat, "Malformed auth scheme parameter", QD_LOCATION);
    }
    if (text_.charAt(equals) == ',') {
        return QDResult(QDError::eBadFormat, "Missing auth scheme parameter value", QD_LOCATION);
    }
    name = text_.substr(position_, equals - position_);
    (void)name.trim(kWhiteSpace);
    if (name.getLength() == 0) {
        return QDResult(QDError::eBadFormat, "Missing auth scheme parameter name", QD_LOCATION);
    }
    position_ = equals + 1;
    return QDError::eNoError;
}

// A quoted value ends at the next '"', with no escapes. An unquoted one ends at white space or
// ','; at the end of the text position_ becomes npos and the value takes the rest.
QDResult JHttpAuthHeaderValueParser::parseValue(QDString& value) {
    skipWhiteSpace();
    if (position_ == QDString::npos) {
        return QDResult(QDError::eBadFormat, "Missing auth scheme parameter value", QD_LOCATION);
    }
    if (text_.charAt(position_) == '"') {
        const size_t close = text_.find("\"", position_ + 1);
        if (close == QDString::npos) {
            return QDResult(QDError::eBadFormat, "Malformed auth scheme parameter value", QD_LOCATION);
        }
        value = text_.substr(position_ + 1, close - position_ - 1);
        position_ = close + 1;
        return QDError::eNoError;
    }
    const size_t end = text_.findFirstOf(" \t\r\n,", position_);
    value = text_.substr(position_, authCountTo(position_, end));
    position_ = end;
    return QDError::eNoError;
}

// The end of the text is fine here. A trailing comma is accepted, because the skip after it
// reaches npos and ends the loop. Any other character, as in "nonce=b stale=true", fails.
QDResult JHttpAuthHeaderValueParser::parseSeparator() {
    skipWhiteSpace();
    if (position_ == QDString::npos) {
        return QDError::eNoError;
    }
    if (text_.charAt(position_) != ',') {
        return QDResult(QDError::eBadFormat, "Malformed auth scheme parameter value", QD_LOCATION);
    }
    ++position_;
    skipWhiteSpace();
    return QDError::eNoError;
}

}  // namespace sockets::jhttp
